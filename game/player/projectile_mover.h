#pragma once
// A monster's attack projectile: flies from the monster that fired to its target's body and
// bursts into its impact effect there. Visual only; the attacker applies the damage.
#include <vector>

#include "engine/core/math.h"
#include "engine/core/template.h"
#include "game/foundation/kerno.h"

namespace engine {
class Node;
class Rigidbody;
}  // namespace engine

class ProjectileMover : public Kerno::KernoBehaviour {
public:
    float speed = 15.f;
    float hitOffset = 0.f;               // impact effect's distance from the surface
    bool UseFirePointRotation = false;
    engine::Vec3 rotationOffset{0.f};    // Euler degrees; zero = face along the surface normal
    engine::TemplatePtr hit;             // impact effect
    engine::TemplatePtr flash;           // muzzle effect
    engine::Rigidbody* rb = nullptr;
    std::vector<engine::Node*> Detached; // trails left behind at impact
    engine::Node* target = nullptr;
    engine::Node* spawner = nullptr;     // the monster that fired

    // Flies to the centre of the target's mesh in 0.3 s; destroyed at the end of the move.
    void OnSpawn(engine::Node* _target, engine::Node* _spawner);
    void OnCollisionEnter(const engine::Collision& c) override;
    void OnTriggerEnter(const engine::Collision& c) override;

private:
    void Hit(const engine::Collision& c);
    std::weak_ptr<engine::Node> targetRef, spawnerRef;
};
