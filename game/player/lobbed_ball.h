#pragma once
// A ball that flies in one high jump with a small model of its monster inside and bursts where
// it lands: the auto-thrown balls of the player's team and the balls a boss throws. What comes
// out is up to the kind of ball.
#include <memory>

#include "engine/core/math.h"
#include "engine/core/template.h"
#include "engine/routine/routine.h"
#include "game/foundation/kerno.h"

namespace engine {
class Rigidbody;
}
class MonsterInfo;

class LobbedBall : public Kerno::KernoBehaviour {
public:
    engine::Rigidbody* rb = nullptr;
    engine::TemplatePtr freeMonsterFX;        // burst effect on landing
    engine::TemplatePtr monsterInBoxPrefabs;  // mesh-only holder for the monster shown inside

    // Away from the map after `delay` seconds (active balls only).
    void OnDespawn(float delay);

protected:
    // Shows `monster` inside and jumps to `endPoint` (height 3, 1.5 s, linear).
    void Launch(MonsterInfo* monster, engine::Vec3 endPoint);
    // The monster comes out at `at`.
    virtual void Release(MonsterInfo* monster, engine::Vec3 at) = 0;
    void OnUpdate() override;  // spins while flying

private:
    void Land();
    void Remove();
    engine::Routine IEDespawn(float delay);
    MonsterInfo* monster_ = nullptr;
    std::weak_ptr<engine::Node> model_;
    bool flying_ = false;
};
