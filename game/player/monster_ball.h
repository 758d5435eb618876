#pragma once
// The ball the player throws from the hand: it bursts into the chosen monster where it lands.
#include "engine/core/template.h"
#include "engine/physics/rigidbody.h"
#include "game/foundation/kerno.h"

class MonsterBall : public Kerno::KernoBehaviour {
public:
    engine::Rigidbody* rb = nullptr;
    engine::TemplatePtr freeMonsterFX;  // burst effect when the monster comes out
    bool wasCollision = false;          // the first contact has been handled
};
