// The player's monsters coming onto the map, and the auto-throw of the whole team.
#include "engine/core/scene.h"
#include "engine/store/preference_store.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/level/team.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/player/player_ball_auto.h"
#include "game/player/player_controller.h"

using SS = game::StaticString;

namespace {

// A pooled copy of the species with a fresh player-monster behaviour (none left from its
// last life).
PlayerMonster* FromPool(MonsterInfo* monster, engine::Vec3 pos, engine::Quat rot) {
    if (!monster || !PoolPlayerMonster::pool) return nullptr;
    engine::Node* n = PoolPlayerMonster::pool->Spawn(monster->node(), pos, rot);
    if (!n) return nullptr;
    // The removal repeats until no PlayerMonster is left on the reused node. Otherwise the new
    // component would sit beside an old one that still holds the state of an earlier life.
    while (n->RemoveComponent<PlayerMonster>()) {
    }
    return n->AddComponent<PlayerMonster>();
}

}  // namespace

engine::Node* GameController::SpawnPlayerMonster(MonsterInfo* monster, engine::Vec3 pos, engine::Quat rot) {
    PlayerMonster* pm = FromPool(monster, pos, rot);
    if (!pm) return nullptr;
    pm->OnSpawn();
    return pm->node();
}

// Differs from the overload above in one step: the slot goes to AutoOnSpawn, which ties the pooled
// monster to the bar button it came from.
engine::Node* GameController::SpawnPlayerMonster(MonsterInfo* monster, engine::Vec3 pos, engine::Quat rot,
                                                  TeamSlot* _btnControllThisMonster) {
    PlayerMonster* pm = FromPool(monster, pos, rot);
    if (!pm) return nullptr;
    pm->AutoOnSpawn(_btnControllThisMonster);
    return pm->node();
}

void GameController::BringInBuffMonster(MonsterInfo* monster) {
    if (!monster || !currentMap || !currentMap->monsterBuffPos) return;
    engine::Vec3 at = currentMap->monsterBuffPos->position();
    // The effect is optional and handed back to its pool after 2 seconds; without it the monster
    // still comes in.
    if (player && player->freeMonsterFX && PoolVFX::pool)
        if (engine::Node* fx = PoolVFX::pool->Spawn(player->freeMonsterFX, at, engine::Identity())) PoolVFX::pool->Despawn(fx, 2.f);
    buffMonster = SpawnMonsterBuff(monster, at, engine::Identity());
}

engine::Node* GameController::SpawnMonsterBuff(MonsterInfo* monster, engine::Vec3 pos, engine::Quat rot) {
    PlayerMonster* pm = FromPool(monster, pos, rot);
    if (!pm) return nullptr;
    pm->OnSpawnBuff();
    return pm->node();
}

// Bypasses the pool and builds a new node from the species' source template, so there is no
// earlier behaviour to strip first. BtnEvolve uses it to put the monster on the evolve map.
engine::Node* GameController::InstantiatePlayerMonster(MonsterInfo* monster, engine::Vec3 pos, engine::Quat rot) {
    if (!monster) return nullptr;
    engine::Node* n = node()->scene()->Instantiate(monster->node()->sourceTemplate());
    if (!n) return nullptr;
    n->SetPosition(pos);
    n->SetRotation(rot);
    n->AddComponent<PlayerMonster>()->OnSpawn();
    return n;
}

void GameController::AutoThrowMonster() {
    // At least four ball prototypes are needed because throwOne picks index 2 or 3.
    if (!player || !player->attackPos || !currentMap || !PoolMonsterBall::pool || monsterBall.size() < 4) return;
    auto throwOne = [&](int ID, size_t place, TeamSlot* slot) {
        MonsterInfo* m = FindMonster(ID);
        if (!m || place >= currentMap->playerMonsterPos.size() || !currentMap->playerMonsterPos[place]) return;
        // The ball depends on whether the species can still evolve: an IDMonsterEvolve of -1 or 0
        // takes ball 3, a positive one takes ball 2.
        engine::Node* proto = monsterBall[m->IDMonsterEvolve <= 0 ? 3 : 2];
        engine::Node* ball = PoolMonsterBall::pool->Spawn(proto, player->attackPos->position(), player->attackPos->rotation());
        if (auto* flyer = ball ? ball->GetComponent<PlayerBallAuto>() : nullptr)
            flyer->OnSpawn(m, currentMap->playerMonsterPos[place]->position(), slot);
    };
    // In the arena the team comes from five saved IDs instead of the bar. Key i goes with map
    // place i, so an unset key leaves its place empty rather than moving the others up, and no
    // slot is passed on.
    if (isInArena) {
        const std::string* keys[] = {&SS::saveArenaMonster0, &SS::saveArenaMonster1, &SS::saveArenaMonster2,
                                     &SS::saveArenaMonster3, &SS::saveArenaMonster4};
        for (size_t i = 0; i < 5; ++i) {
            int ID = prefs ? prefs->GetInt(*keys[i]) : 0;
            if (ID > 0) throwOne(ID, i, nullptr);
        }
        return;
    }
    Team* bar = Team::ins;
    if (!bar) return;
    // The team is the first five living bar monsters; a later round throws only those that are
    // not still fighting, so every monster on the field keeps its slot.
    size_t team = 0;
    for (size_t i = 1; i < bar->size() && team < 5; ++i) {
        TeamSlot* slot = bar->Slot(i);
        if (!slot || slot->IDMonster <= 0 || slot->crossed) continue;
        engine::Node* out = slot->monsterSpawned;
        bool onField = out && out->IsAlive() && out->activeInHierarchy();
        if (!onField) throwOne(slot->IDMonster, team, slot);
        // The place number also advances for a monster that is already out. With living monsters
        // in slots 1, 2 and 3 and only the second on the field, slot 1 is thrown to place 0 and
        // slot 3 to place 2.
        ++team;
    }
}
