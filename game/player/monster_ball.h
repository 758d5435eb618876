#pragma once
// The ball the player throws from the hand: it bursts into the chosen monster where it lands.
#include "engine/core/template.h"
#include "engine/physics/rigidbody.h"
#include "engine/routine/routine.h"
#include "game/foundation/kerno.h"

class MonsterBall : public Kerno::KernoBehaviour {
public:
    engine::Rigidbody* rb = nullptr;
    engine::TemplatePtr freeMonsterFX;  // burst effect when the monster comes out
    bool wasCollision = false;          // the first contact has been handled

    // Starts the flight: joins the balls in flight and locks the bar.
    void OnSpawn(engine::Rigidbody* _rb, engine::TemplatePtr _freeMonsterFX);
    // Removes the ball after `delay` seconds (active balls only).
    void OnDespawn(float delay);

    // Ground or a monster: the chosen monster comes out. Anything else: back to the hand.
    void OnCollisionEnter(const engine::Collision& c) override;
    // Falling into the sea counts as a miss.
    void OnTriggerEnter(const engine::Collision& c) override;

    // A ball that falls this far below where it was thrown without touching anything (off the
    // edge of a map with no sea) is missed too, so the hand is never left without a ball.
    static constexpr float kFallOutDepth = 30.f;

protected:
    void OnUpdate() override;

private:
    void Land();
    void Miss();
    void Remove();
    engine::Routine IEDespawn(float delay);
    float thrownFromY_ = 0.f;
};
