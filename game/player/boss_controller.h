#pragma once
// A boss trainer: stands behind the wild side, throws balls that burst into wild monsters.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/node.h"
#include "game/foundation/kerno.h"

class MonsterInfo;

class BossController : public Kerno::KernoBehaviour {
public:
    int bossRound = 0;   // rounds begun so far
    int maxRound = 2;    // 2 or 3, drawn at spawn
    engine::Node* throwPos = nullptr;
    engine::Animator* animator = nullptr;
    // State names of the boss's clips.
    std::string clipAction, clipIdle, clipLose, clipThrow;
    std::vector<engine::Node*> hat, hair;  // one of each is shown

    // Fresh look and round count: one hat and one hair style, scale 4, idle.
    void OnSpawn();
    // Raised by the throw clip's "ThrowMonster" event: 3 balls on a boss level, 5 on a super-boss
    // level, the first that can evolve shown evolved while the level's upgrade count lasts.
    void ThrowMonster();

    // One ball of a throw: the species inside, the ball template (0 plain, 1 upgraded) and the
    // wild side's place it flies to.
    struct Throw {
        MonsterInfo* species;
        int ballTemplate;
        int place;
    };
    std::vector<Throw> PlanThrow();

protected:
    void OnAwake() override;
    void OnUpdate() override;  // faces the avatar while nobody plays
};
