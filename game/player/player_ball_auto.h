#pragma once
// A ball thrown without aiming (arena and super-boss starts), carrying a small model of its monster.
#include "engine/core/template.h"
#include "engine/physics/rigidbody.h"
#include "game/foundation/kerno.h"

class PlayerBallAuto : public Kerno::KernoBehaviour {
public:
    engine::Rigidbody* rb = nullptr;
    engine::TemplatePtr freeMonsterFX;        // burst effect on landing
    engine::TemplatePtr monsterInBoxPrefabs;  // mesh-only holder for the monster shown inside
};
