#pragma once
// The physics world: Bullet stepped at the scene's fixed step. Bodies and colliders register
// themselves while they are active and enabled; the world keeps Bullet and the nodes in step
// both ways (a moved or kinematic node moves its body, a simulated body moves its node) and,
// after each step, tells both objects of every new contact.
//
// Add it to a scene once: scene.AddSystem<PhysicsWorld>(scene).
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/physics/layers.h"

class btCollisionObject;
class btDiscreteDynamicsWorld;

namespace engine {

class Collider;
class Rigidbody;

struct RaycastHit {
    Node* node = nullptr;          // the body's node, or the static collider's node
    Collider* collider = nullptr;  // the collider hit
    Rigidbody* rigidbody = nullptr;
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float distance = 0.f;
};

class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vec3 gravity() const { return gravity_; }
    void SetGravity(Vec3 g);

    // Collision matrix between layers (all pairs collide by default; symmetric).
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;

    // First hit along the ray within maxDistance on colliders whose node layer is in the mask.
    // Triggers are skipped unless hitTriggers.
    bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(),
                 uint32_t layerMask = kAllLayers, bool hitTriggers = false);
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = std::numeric_limits<float>::infinity(),
                 uint32_t layerMask = kAllLayers, bool hitTriggers = false) {
        RaycastHit h;
        return Raycast(origin, direction, h, maxDistance, layerMask, hitTriggers);
    }

    // One fixed step: push node changes into Bullet, step, pull bodies back, report contacts.
    void FixedStep(float dt) override;
    // Brings Bullet up to date with the nodes without stepping (done before steps and queries).
    void Sync();

    int bodyCount() const;  // Bullet objects in the world (for tests and benchmarks)

    // Internal: called by Collider and Rigidbody.
    void Register(Collider* c);
    void Unregister(Collider* c);
    void Register(Rigidbody* rb);
    void Unregister(Rigidbody* rb);
    void MarkDirty(Collider* c);
    void MarkDirty(Rigidbody* rb);

    struct Object;  // one Bullet collision object and what it stands for

private:
    struct Impl;
    void Resolve();
    void PushTransforms();
    void PullTransforms();
    void CollectContacts();
    void DeliverContacts();
    bool PairAllowed(const Object& a, const Object& b) const;

    Scene& scene_;
    std::unique_ptr<Impl> impl_;
    Vec3 gravity_{0.f, -9.81f, 0.f};
    std::array<uint32_t, 32> matrix_;
    friend struct PairFilter;
};

}  // namespace engine
