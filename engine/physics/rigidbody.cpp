/*
 * Holds a body's settings and its motion. The settings store a value and mark the body dirty in
 * the world, while velocity, force and torque calls change only stored values and raise the wake
 * flag. While world_ is null the marking is skipped and the values simply stay stored.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"

namespace engine {

Rigidbody::~Rigidbody() {
    if (world_) world_->Unregister(this);
}

void Rigidbody::OnEnable() {
    if (auto* w = scene()->GetSystem<PhysicsWorld>()) w->Register(this);
}

void Rigidbody::OnDisable() {
    if (world_) world_->Unregister(this);
}

void Rigidbody::Changed() {
    if (world_) world_->MarkDirty(this);
}

void Rigidbody::SetMass(float m) {
    // The negated test catches NaN as well as zero and negatives, so the division by mass in
    // AddForce has a positive divisor.
    if (!(m > 0.f)) {
        log::Warn("Rigidbody on '{}': mass {} is not positive, using 0.0001", node() ? node()->name() : "", m);
        m = 1e-4f;
    }
    mass_ = m;
    Changed();
}

void Rigidbody::SetKinematic(bool k) {
    if (kinematic_ == k) return;
    kinematic_ = k;
    Changed();
}

void Rigidbody::SetUseGravity(bool g) {
    if (useGravity_ == g) return;
    useGravity_ = g;
    Wake();
    Changed();
}

void Rigidbody::SetDrag(float d) {
    drag_ = std::max(d, 0.f);
    Changed();
}

void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = std::max(d, 0.f);
    Changed();
}

void Rigidbody::SetConstraints(uint32_t c) {
    constraints_ = c & FreezeAll;
    for (int a = 0; a < 3; ++a) {
        // The shift picks the axis: a = 2 turns FreezePositionX (bit 0) into FreezePositionZ (bit
        // 2).
        if (constraints_ & (FreezePositionX << a)) velocity_[a] = 0.f;
        if (constraints_ & (FreezeRotationX << a)) angularVelocity_[a] = 0.f;
    }
    Changed();
}

void Rigidbody::SetVelocity(Vec3 v) {
    velocity_ = v;
    Wake();
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    angularVelocity_ = w;
    Wake();
}

void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: force_ += f; break;
        case ForceMode::Acceleration: force_ += f * mass_; break;
        case ForceMode::Impulse: velocity_ += f / mass_; break;
        case ForceMode::VelocityChange: velocity_ += f; break;
    }
    Wake();
}

void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: torque_ += t; break;
        // Acceleration and impulse wait in sums of their own, since turning them into spin takes
        // the body's inertia, which this class does not hold.
        case ForceMode::Acceleration: angularAccel_ += t; break;
        case ForceMode::Impulse: torqueImpulse_ += t; break;
        case ForceMode::VelocityChange: angularVelocity_ += t; break;
    }
    Wake();
}

void Rigidbody::Stop() {
    // Queued forces and torques go too, or the next step would set the body moving again.
    velocity_ = angularVelocity_ = force_ = torque_ = torqueImpulse_ = angularAccel_ = Vec3(0.f);
    wake_ = false;
}

void Rigidbody::WakeUp() { Wake(); }

}  // namespace engine
