/*
 * Remembers which bar slot an automatically thrown ball belongs to and, on landing, spawns its
 * monster bound to that slot.
 */
#include "game/player/player_ball_auto.h"

#include "game/level/game_controller.h"
#include "game/level/team.h"

void PlayerBallAuto::OnSpawn(MonsterInfo* monster, engine::Vec3 endPoint, TeamSlot* _btnControllThisMonster) {
    slot_ = _btnControllThisMonster;
    // The raw pointer alone cannot tell whether the slot still exists on landing; an expired
    // reference makes Release pass no slot.
    slotLife_ = slot_ ? slot_->weak_from_this() : std::weak_ptr<TeamSlot>{};
    Launch(monster, endPoint);
}

void PlayerBallAuto::Release(MonsterInfo* monster, engine::Vec3 at) {
    auto* gc = GameController::ins;
    if (gc->isInArena) gc->SpawnMonsterBuff(monster, at, engine::Identity());
    else gc->SpawnPlayerMonster(monster, at, engine::Identity(), slotLife_.expired() ? nullptr : slot_);
}
