#include "game/player/boss_controller.h"

#include "engine/core/scene.h"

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
    maxRound = rnd.Range(2, 4);
    if (!hat.empty()) hat[size_t(rnd.Range(0, int(hat.size())))]->SetActive(true);
    if (!hair.empty()) hair[size_t(rnd.Range(0, int(hair.size())))]->SetActive(true);
    if (animator && !clipIdle.empty()) animator->Play(clipIdle);
}

void BossController::ThrowMonster() {}
