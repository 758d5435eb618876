#pragma once
// A body that the physics world moves (dynamic) or that follows its node (kinematic). Its
// colliders are those on its node and on child nodes without a body of their own.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class PhysicsWorld;

enum class ForceMode {
    Force,           // mass * distance / s^2, applied over the next fixed step
    Acceleration,    // distance / s^2, ignores mass
    Impulse,         // mass * distance / s, changes velocity at once
    VelocityChange,  // distance / s, ignores mass
};

// Axes a body may not move or turn along.
enum RigidbodyConstraints : uint32_t {
    FreezeNone = 0,
    FreezePositionX = 1u << 0,
    FreezePositionY = 1u << 1,
    FreezePositionZ = 1u << 2,
    FreezeRotationX = 1u << 3,
    FreezeRotationY = 1u << 4,
    FreezeRotationZ = 1u << 5,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float m);
    bool isKinematic() const { return kinematic_; }
    void SetKinematic(bool k);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool g);
    // Linear and angular damping per second (0 = none).
    float drag() const { return drag_; }
    float angularDrag() const { return angularDrag_; }
    void SetDrag(float d);
    void SetAngularDrag(float d);
    uint32_t constraints() const { return constraints_; }
    void SetConstraints(uint32_t c);

    // World-space velocity (units/s) and angular velocity (radians/s about each world axis).
    Vec3 velocity() const { return velocity_; }
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(Vec3 w);
    void AddForce(Vec3 f, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 t, ForceMode mode = ForceMode::Force);
    // Zero velocity and spin at once.
    void Stop();

    // A sleeping body does not move until something touches it or its velocity is set.
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    uint64_t joinOrder() const { return joinOrder_; }

private:
    friend class PhysicsWorld;
    void Changed();
    void Wake() { wake_ = true; }

    float mass_ = 1.f;
    bool kinematic_ = false;
    bool useGravity_ = true;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    uint32_t constraints_ = FreezeNone;
    Vec3 velocity_{0.f};
    Vec3 angularVelocity_{0.f};
    Vec3 force_{0.f};   // accumulated for the next step (as acceleration * mass)
    Vec3 torque_{0.f};
    Vec3 torqueImpulse_{0.f};
    Vec3 angularAccel_{0.f};
    bool wake_ = false;
    PhysicsWorld* world_ = nullptr;
    void* entry_ = nullptr;
    uint64_t joinOrder_ = 0;  // when it first joined a world (orders the world's bookkeeping)
};

}  // namespace engine
