#pragma once
// A ground agent: walks its node along the navigation mesh towards a target node (followed as
// it moves) or a point, at no more than maxSpeed, keeping to the mesh. maxSpeed may change
// every frame; 0 holds the agent where it stands. An agent off the mesh (or on an empty
// graph) stands still and leaves its node alone.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class NavGraph;
class NavSystem;

class PathAgent : public Component {
public:
    ~PathAgent() override;

    // Settings (configured on the template).
    float radius = 0.5f;
    float height = 1.5f;
    float maxSpeed = 3.5f;
    float acceleration = 20.f;     // units/s^2 towards the wanted velocity
    float stoppingDistance = 0.1f; // stops this close (ground plane) to the destination
    float rotationSpeed = 360.f;   // degrees/s while turning to face its motion
    bool updateRotation = true;
    float repathInterval = 0.5f;   // a moving target is re-planned at most this often

    // Destination: a target node (followed) or a fixed point. Null / Clear stands the agent.
    void SetTarget(Node* target);
    Node* target() const;
    void SetDestination(Vec3 point);
    void ClearDestination();
    bool hasDestination() const { return hasPoint_ || !target_.expired(); }

    // Uses this graph instead of the scene's primary one.
    void SetGraph(NavGraph* g);
    NavGraph* graph() const { return graph_; }

    bool isOnMesh() const { return crowdIndex_ >= 0; }
    Vec3 velocity() const { return velocity_; }
    // Within stoppingDistance of the destination (ground plane).
    bool reachedDestination() const { return arrived_; }
    // Moves the agent (and its node) to the nearest mesh point of p at once.
    void Warp(Vec3 p);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavGraph;
    friend class NavSystem;
    NavGraph* graph_ = nullptr;
    NavGraph* explicitGraph_ = nullptr;
    NavSystem* system_ = nullptr;
    std::weak_ptr<Node> target_;
    Vec3 point_{0.f};
    bool hasPoint_ = false;
    // Crowd bookkeeping.
    int crowdIndex_ = -1;
    uint64_t nodeVersion_ = ~0ull;
    Vec3 requested_{0.f};
    bool hasRequest_ = false;
    float sinceRequest_ = 0.f;
    float appliedSpeed_ = -1.f;
    float appliedRadius_ = -1.f;
    float appliedAccel_ = -1.f;
    bool arrived_ = false;
    Vec3 velocity_{0.f};
};

}  // namespace engine
