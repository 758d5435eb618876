#pragma once
// A behaviour attached to a node. Lifecycle, in order: Awake (when added to an active node, or
// when the node first becomes active), OnEnable, Start (once, in the frame after it was added,
// before its first Update), Update, LateUpdate every frame, OnDisable, OnDestroy.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/math.h"

namespace engine {

class Node;
class Scene;
class Routine;

// What a physics contact tells both objects.
struct Collision {
    Node* other = nullptr;
    Vec3 point{0.f};
    Vec3 normal{0.f, 1.f, 0.f};  // points from the other object towards this one
};

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    Node* node() const { return node_; }
    Scene* scene() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;
    bool IsAlive() const { return alive_; }

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Pool hooks: after an instance is handed out, and before it is put back.
    virtual void OnSpawned() {}
    virtual void OnDespawned() {}
    // Physics callbacks (both objects of a contact receive one).
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(const Collision&) {}

    // Named events (animation clip events, messages). A component registers the names it handles.
    void HandleEvent(const std::string& name, std::function<void()> fn) { events_[name] = std::move(fn); }
    bool Handles(const std::string& name) const { return events_.count(name) > 0; }

    // Timed routines owned by this component; they stop when its node is deactivated or destroyed.
    Routine* StartRoutine(Routine routine);
    void StopRoutine(Routine* routine);
    void StopAllRoutines();

    std::weak_ptr<Component> weak() { return weak_from_this(); }

private:
    friend class Node;
    friend class Scene;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool alive_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool onEnableCalled_ = false;  // OnEnable delivered and OnDisable not yet
    std::unordered_map<std::string, std::function<void()>> events_;
};

}  // namespace engine
