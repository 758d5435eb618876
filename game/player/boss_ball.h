#pragma once
// A ball a boss throws; it bursts into a wild monster where it lands.
#include "engine/core/template.h"
#include "engine/physics/rigidbody.h"
#include "game/foundation/kerno.h"

class BossBall : public Kerno::KernoBehaviour {
public:
    engine::Rigidbody* rb = nullptr;
    engine::TemplatePtr freeMonsterFX;        // burst effect on landing
    engine::TemplatePtr monsterInBoxPrefabs;  // mesh-only holder for the monster shown inside
};
