#pragma once
// A ball a boss throws; it bursts into a wild monster where it lands.
#include <memory>

#include "engine/core/math.h"
#include "engine/core/template.h"
#include "engine/routine/routine.h"
#include "game/foundation/kerno.h"

namespace engine {
class Rigidbody;
}
class MonsterInfo;

class BossBall : public Kerno::KernoBehaviour {
public:
    engine::Rigidbody* rb = nullptr;
    engine::TemplatePtr freeMonsterFX;        // burst effect on landing
    engine::TemplatePtr monsterInBoxPrefabs;  // mesh-only holder for the monster shown inside

    // Flies to `endPoint` in one 1.5 s jump with the species shown inside, then bursts into it.
    void OnSpawn(MonsterInfo* monster, engine::Vec3 endPoint);
    void OnDespawn(float delay);

protected:
    void OnUpdate() override;  // spins while flying

private:
    void Land();
    void Remove();
    engine::Routine IEDespawn(float delay);
    MonsterInfo* monster_ = nullptr;
    std::weak_ptr<engine::Node> model_;
    bool flying_ = false;
};
