// Winning and losing a level: the delayed win check, the normal win with its occasional chained
// map, and the loss.
#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/store/preference_store.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/level/team.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/player_monster.h"
#include "game/player/catch_beam.h"
#include "game/player/hand_events.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"
#include "game/services/manager_ads.h"

using engine::Vec3;
using SS = game::StaticString;

namespace {

void LaserOff(PlayerController* player) {
    if (player) player->DisableLaser();
}

// A state the controller lacks is skipped, so the hand keeps its current clip.
void PlayHandClip(PlayerController* player, const std::string& state) {
    if (player && player->animator && !state.empty() && player->animator->HasState(state)) player->animator->Play(state);
}

// Seconds the state takes to play: a 2 s clip at speed 2 gives 1. The floor on speed avoids a
// division by zero, and a missing controller, state or clip gives 0, so the caller does not wait.
float HandClipLength(PlayerController* player, const std::string& state) {
    if (!player || !player->animator || !player->animator->controller()) return 0.f;
    const engine::AnimatorController* c = player->animator->controller();
    const engine::AnimState* s = c->FindState(state);
    const engine::AnimClip* clip = s ? c->FindClip(s->clip) : nullptr;
    return clip ? clip->length / std::max(s->speed, 1e-3f) : 0.f;
}

// The ball and the monster the hand holds go.
void EmptyHand(PlayerController* player) {
    if (player && player->handEvents) player->handEvents->DropHeld();
}

// With no ad manager the continuation runs at once, so the flow never hangs on a missing service.
void Interstitial(const std::string& placement, std::function<void()> then) {
    if (ManagerAds::ins) ManagerAds::ins->ShowInterstitial(then, placement);
    else then();
}

Team* Bar() { return Team::ins; }

// End of a won map: the avatar cheers, then the win screen (after an interstitial on the
// main line).
void EndLevel(GameController& gc, LevelEnd::What what, bool interstitial = true) {
    if (gc.isEndingLevel) return;  // a later check of the same cleared map
    gc.isEndingLevel = true;
    LaserOff(gc.player);
    PlayHandClip(gc.player, gc.player ? gc.player->clipWin : std::string());
    EmptyHand(gc.player);
    float wait = HandClipLength(gc.player, gc.player ? gc.player->clipWin : std::string());
    std::weak_ptr<engine::Component> self = gc.weak();
    gc.node()->scene()->tweens().Timer(wait, &gc)->OnComplete([self, &gc, what, interstitial] {
        if (self.expired()) return;
        gc.isEndingLevel = false;
        gc.isPlaying = false;
        gc.isLosing = false;
        if (interstitial) Interstitial("WinNormal", [] {});
        gc.TellLevelEnded(LevelEnd::How::Won, what);
    });
}

}  // namespace

void GameController::CheckWin() { StartRoutine(IECheckWin()); }

// Several monsters can die close together and each death may ask for a check. winChecked stays set
// through the wait, so the extra requests end here and one pass looks at the field after 0.75 s.
engine::Routine GameController::IECheckWin() {
    if (isLosing || isEvolving || !isPlaying || winChecked) co_return;
    winChecked = true;
    co_await engine::WaitSeconds(0.75f);
    // A level lost or left meanwhile is not won after all (its map was cleared by the loss).
    if (isLosing || !isPlaying) {
        winChecked = false;
        co_return;
    }
    // The order decides: the special world comes before the arena, and both come before the
    // level's own kind. A level that is none of these takes the normal win.
    if (isInSpecialWorld) ActionWinWorldMap();
    else if (isInArena) ActionWinArena();
    else if (LevelKind() != 0) ActionWinSpecial();
    else ActionWinNormal();
    winChecked = false;
}

void GameController::ActionWinWorldMap() {
    if (listEnemyMonster.empty()) EndLevel(*this, LevelEnd::What::SpecialWorld, false);
}

void GameController::ActionWinNormal() {
    if (!listEnemyMonster.empty() || isEndingLevel) return;
    engine::Scene& s = *node()->scene();
    int r = s.random.Range(0, 5);
    bool tutorial = prefs && prefs->GetInt(SS::checkFirstTimePlay) == 1;
    if (r != 0 || tutorial || allNormalMaps.empty() || !PoolMap::pool || !currentMap || !player) {
        EndLevel(*this, PlayedKind());
        return;
    }

    // Chain to a fresh map: the avatar jumps over to it and the level goes on.
    MapController* proto = allNormalMaps[size_t(s.random.Range(0, int(allNormalMaps.size())))];
    preMap = currentMap;
    float d = float(s.random.Range(40, 50));
    float h = float(s.random.Range(20, 30));
    Vec3 at = currentMap->node()->position() + player->node()->forward() * d + player->node()->up() * h;
    engine::Node* mapNode = PoolMap::pool->Spawn(proto->node(), at, engine::Identity());
    if (!mapNode) {
        EndLevel(*this, PlayedKind());
        return;
    }
    currentMap = mapNode->GetComponent<MapController>();
    SpawnWave(s.random.Range(1, 4), ReadInt(LevelTypeRow(), 13), GetKindOfMonster());

    for (PlayerMonster* pm : std::vector(listPlayerMonster)) {
        TeamSlot* slot = pm->btnControllThisMonster;
        Team* team = Bar();
        if (!slot) {
            pm->OnDespawn(false);
            continue;
        }
        if (!team) continue;
        team->Choose(slot, false);
        // The slot may refuse (a ball in flight, the catch beam up), but the monster must not
        // stay on the map being left: it goes once the avatar lands, with the ground under it.
        if (pm->node()->activeInHierarchy() && !pm->onDespawn) team->TakeBack(slot);
    }

    isMoving = true;
    std::weak_ptr<engine::Component> self = weak();
    s.tweens().Scale(node(), Vec3(1.f), 0.5f)->OnComplete([self, this] {
        if (self.expired()) return;
        engine::Scene& sc = *node()->scene();
        HudInput(false);
        PlayHandClip(player, player->clipIdle1);
        LaserOff(player);
        if (AudioManager::ins) AudioManager::ins->PlayOther("Jump", 1.f);
        Vec3 landing = currentMap && !currentMap->playerPos.empty() && currentMap->playerPos[0]
                           ? currentMap->playerPos[0]->position()
                           : player->node()->position();
        sc.tweens().Jump(player->node(), landing, 5.f, 1, 2.f)->OnComplete([self, this] {
            if (self.expired()) return;
            ResetAnimTrigger();
            for (PlayerMonster* pm : std::vector(listPlayerMonster)) pm->OnDespawn(false);
            if (preMap && PoolMap::pool && PoolMap::pool->IsSpawned(preMap->node())) PoolMap::pool->Despawn(preMap->node());
            HudInput(true);
            preMap = nullptr;
            UpdateAStar();
            isMoving = false;
            Team* bar = Bar();
            if (!bar || bar->size() < 2) return;
            for (size_t i = 1; i < bar->size(); ++i)
                if (!bar->Slot(i)->red && bar->Slot(i)->IDMonster != -1) bar->Choose(bar->Slot(i), false);
            bar->Choose(bar->Slot(1), false);
        });
    });
}

void GameController::Lose() { LoseTo({}); }

void GameController::LoseTo(const std::string& monsterName) {
    if (isLosing && !isPlaying) return;  // this level is already lost
    reachedBy = monsterName;
    isPlaying = false;
    isLosing = true;
    LaserOff(player);
    ResetMonsterBallBoss(true);
    if (player) PlayHandClip(player, player->clipLose);
    EmptyHand(player);
    Interstitial("Lose", [] {});
    TellLevelEnded(LevelEnd::How::Lost, PlayedKind());
    if (isInArena || !player) return;
    // The avatar falls on its back.
    engine::Scene& s = *node()->scene();
    s.tweens().LocalRotate(player->node(), Vec3(-90.f, 0.f, 0.f), 0.5f);
    if (player->transMainCam) s.tweens().LocalRotate(player->transMainCam, Vec3(0.f), 0.5f);
}
