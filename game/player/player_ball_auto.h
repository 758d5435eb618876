#pragma once
// A ball thrown without aiming (arena and super-boss starts), carrying a small model of its monster.
#include "engine/core/math.h"
#include "engine/core/template.h"
#include "engine/physics/rigidbody.h"
#include "engine/routine/routine.h"
#include "game/foundation/kerno.h"

class MonsterInfo;
class BtnChoseMonster;

class PlayerBallAuto : public Kerno::KernoBehaviour {
public:
    engine::Rigidbody* rb = nullptr;
    engine::TemplatePtr freeMonsterFX;        // burst effect on landing
    engine::TemplatePtr monsterInBoxPrefabs;  // mesh-only holder for the monster shown inside

    // Shows `monster` inside and jumps to `endPoint`, where the monster comes out bound to
    // `_btnControllThisMonster` (or to no slot in the arena).
    void OnSpawn(MonsterInfo* monster, engine::Vec3 endPoint, BtnChoseMonster* _btnControllThisMonster);
    // Back to the ball pool after `delay` seconds (active balls only).
    void OnDespawn(float delay);

protected:
    void OnUpdate() override;  // spins while flying

private:
    void Land();
    void Remove();
    engine::Routine IEDespawn(float delay);
    MonsterInfo* monster_ = nullptr;
    BtnChoseMonster* slot_ = nullptr;
    std::weak_ptr<engine::Component> slotLife_;
    std::weak_ptr<engine::Node> model_;
    bool flying_ = false;
};
