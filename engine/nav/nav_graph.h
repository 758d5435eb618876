#pragma once
// Navigation: a graph (navigation mesh) built from a map's walkable colliders, and a crowd of
// path agents that walk on it. The scene steps every graph's crowd once per frame, after Start
// and before Update, through the NavSystem.
//
// Add the system once: scene.AddSystem<NavSystem>(scene); then put a NavGraph on a node,
// set its bounds and Scan() whenever a map is placed.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/physics/layers.h"

namespace engine {

class PathAgent;
class NavGraph;

// Settings of a scan. Distances in world units, angles in degrees.
struct NavBuildSettings {
    float cellSize = 0.4f;       // horizontal resolution
    float cellHeight = 0.25f;    // vertical resolution
    float agentRadius = 0.4f;    // walls and obstacles are kept this far away
    float agentHeight = 1.5f;    // clearance needed under overhangs
    float maxClimb = 0.4f;       // steps this high are walked over
    float maxSlope = 45.f;       // steeper surfaces are not walkable
    // Static, solid colliders on walkable layers give walkable surfaces (ground); those on
    // obstacle layers only block (props). Triggers and colliders of bodies are ignored.
    uint32_t walkableMask = kAllLayers;
    uint32_t obstacleMask = kAllLayers;
};

class NavGraph : public Component {
public:
    NavGraph();
    ~NavGraph() override;

    // Forced bounds of the scan: a box of `size` around `center` (world space).
    Vec3 center{0.f};
    Vec3 size{60.f, 20.f, 60.f};
    NavBuildSettings settings;
    int maxAgents = 64;

    // Builds the mesh now from the colliders inside the bounds and re-seats every agent on it
    // (agents that are off the new mesh stand still). Returns false for an empty graph.
    bool Scan();
    bool isEmpty() const;
    int polygonCount() const;

    // Nearest point of the mesh within maxDistance (horizontally) of p.
    bool SamplePosition(Vec3 p, float maxDistance, Vec3& out) const;
    // Corner points of the shortest path on the mesh, start and end included. A target off
    // the mesh gives the path to its nearest reachable point.
    bool FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;

    // Moves every agent of this graph by dt (the NavSystem calls this each frame).
    void Step(float dt);

    const std::vector<PathAgent*>& agents() const { return agents_; }

    void OnEnable() override;
    void OnDisable() override;

    // Internal: agents join and leave.
    void Attach(PathAgent* a);
    void Detach(PathAgent* a);

private:
    friend class NavSystem;
    friend class PathAgent;
    struct Impl;
    void Seat(PathAgent* a);
    void Unseat(PathAgent* a);
    std::unique_ptr<Impl> impl_;
    std::vector<PathAgent*> agents_;
};

class NavSystem : public SceneSystem {
public:
    explicit NavSystem(Scene& scene);
    ~NavSystem() override;

    // The graph agents use unless they name their own: the first enabled one.
    NavGraph* primary() const { return graphs_.empty() ? nullptr : graphs_.front(); }
    const std::vector<NavGraph*>& graphs() const { return graphs_; }

    void PreUpdate(float dt) override;

    // Internal.
    void Add(NavGraph* g);
    void Remove(NavGraph* g);
    void Add(PathAgent* a);
    void Remove(PathAgent* a);

private:
    std::vector<NavGraph*> graphs_;
    std::vector<PathAgent*> agents_;
};

}  // namespace engine
