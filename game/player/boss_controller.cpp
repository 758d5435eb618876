/*
 * Picks the boss's look, turns it to the avatar between rounds, and turns the level or arena data
 * into balls that carry wild monsters. The throw clip raises "ThrowMonster", which reaches
 * ThrowMonster; that asks PlanThrow for a list of species, ball templates and places, then spawns
 * one pooled ball per usable entry. GameController supplies the level rows, the arena team, the
 * ball templates and the map's landing places.
 */
#include "game/player/boss_controller.h"

#include "engine/core/scene.h"
#include "engine/anim/animator.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/monsters/monster_info.h"
#include "game/player/boss_ball.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"

void BossController::OnAwake() {
    HandleEvent("ThrowMonster", [this] { ThrowMonster(); });
}

void BossController::OnSpawn() {
    for (auto* list : {&hat, &hair})
        for (auto* n : *list)
            if (n) n->SetActive(false);
    node()->SetLocalScale(engine::Vec3(4.f));
    bossRound = 0;
    auto& rnd = node()->scene()->random;
    // The upper bound is exclusive, so this draws 2 or 3; the same rule keeps the hat and hair
    // draws below inside their lists.
    maxRound = rnd.Range(2, 4);
    if (!hat.empty()) hat[size_t(rnd.Range(0, int(hat.size())))]->SetActive(true);
    if (!hair.empty()) hair[size_t(rnd.Range(0, int(hair.size())))]->SetActive(true);
    if (animator && !clipIdle.empty()) animator->Play(clipIdle);
}

void BossController::OnUpdate() {
    auto* gc = GameController::ins;
    if (!gc || gc->isPlaying || gc->isMoving || !gc->player) return;
    engine::Vec3 to = gc->player->node()->position() - node()->position();
    // With the height difference dropped the boss turns only about the vertical axis and does not
    // tilt towards a higher or lower avatar.
    to.y = 0.f;
    if (glm::length(to) > 1e-4f) node()->SetRotation(engine::LookRotation(glm::normalize(to)));
}

std::vector<BossController::Throw> BossController::PlanThrow() {
    std::vector<Throw> plan;
    auto* gc = GameController::ins;
    if (!gc) return plan;
    if (gc->isInArena) {
        // The opponent's team, each to its own place; an empty place is not thrown.
        const std::vector<int> team = gc->arenaOpponentTeam;
        // The place is the team index, so an empty entry leaves a gap: ids 5, 0, 120 give place 0
        // in template 0 and place 2 in template 1.
        for (size_t i = 0; i < team.size(); ++i)
            if (team[i] > 0)
                if (MonsterInfo* species = gc->FindMonster(team[i])) plan.push_back(Throw{species, team[i] <= 99 ? 0 : 1, int(i)});
        return plan;
    }
    int kind = gc->LevelKind();
    int upgrades = gc->ReadInt(gc->LevelTypeRow(), 13);
    std::vector<int> kinds;
    for (int c = 1; c <= 12; ++c)
        if (int id = gc->ReadInt(gc->LevelRow(), c); id > 0) kinds.push_back(id);
    // Without a positive id in columns 1 to 12 there is nothing to draw from, and the indexing
    // below needs a non-empty list.
    if (kinds.empty()) return plan;
    int n = kind == 1 ? 3 : 5;
    int upgraded = 0;
    auto& rnd = node()->scene()->random;
    for (int k = 0; k < n; ++k) {
        MonsterInfo* species = gc->FindMonster(kinds[size_t(rnd.Range(0, int(kinds.size())))]);
        // A skipped draw still uses up its place k, so the other balls keep their own landing
        // places.
        if (!species) continue;
        Throw t{species, 0, k};
        // Upgrades go to the earliest draws that can take them. With upgrades at 1 and two
        // evolvable draws, the first flies evolved in template 1 and the second stays plain.
        if (upgraded < upgrades && species->IDMonsterEvolve >= 1)
            if (MonsterInfo* further = gc->FindMonster(species->IDMonsterEvolve)) {
                t = Throw{further, 1, k};
                ++upgraded;
            }
        plan.push_back(t);
    }
    return plan;
}

void BossController::ThrowMonster() {
    auto* gc = GameController::ins;
    if (!gc || !gc->currentMap || !PoolMonsterBall::pool) return;
    if (AudioManager::ins) AudioManager::ins->PlayOther("Throw", 1.f);
    engine::Vec3 from = throwPos ? throwPos->position() : node()->position();
    for (const Throw& t : PlanThrow()) {
        // A plan can name more places than the map has, or a template that is not configured; such
        // a ball is dropped and the rest still fly.
        if (size_t(t.ballTemplate) >= gc->monsterBall.size() || size_t(t.place) >= gc->currentMap->enemiesPos.size()) continue;
        engine::Node* ball = PoolMonsterBall::pool->Spawn(gc->monsterBall[size_t(t.ballTemplate)], from, engine::Identity());
        if (auto* bb = ball ? ball->GetComponent<BossBall>() : nullptr)
            bb->OnSpawn(t.species, gc->currentMap->enemiesPos[size_t(t.place)]->position());
    }
}
