#pragma once
// A boss trainer: stands behind the wild side, throws balls that burst into wild monsters.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/node.h"
#include "game/foundation/kerno.h"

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
    // Raised by the throw clip's "ThrowMonster" event.
    void ThrowMonster();

protected:
    void OnAwake() override;
};
