/*
 * Turns scene colliders into a Detour navigation mesh and moves agents over it with a Detour
 * crowd. Scan builds mesh, query and crowd as a set, swaps them in and seats the attached agents
 * again. Each frame NavSystem assigns agents to graphs and then steps the graphs; a Step takes in
 * outside changes, updates the crowd and writes positions back to the nodes. A crowdIndex_ of -1
 * marks an agent without a place in the crowd, and nodeVersion_ tells the crowd's own node writes
 * from those of others. Agents, graphs and the system hold raw pointers to each other, so each
 * clears its links when it goes.
 */
#include "engine/nav/nav_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/nav/path_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

// Scan puts this bit on walkable polygons, and both the query filter and the crowd's filter
// require it. The three must agree, or searches find nothing or agents cannot be placed.
constexpr unsigned short kWalkFlag = 1;
// How far from an agent or a target the mesh is searched for its nearest point.
const float kAgentExtents[3] = {2.f, 4.f, 2.f};
const float kTargetExtents[3] = {8.f, 8.f, 8.f};

// Height is left out: (0, 0, 0) and (3, 10, 4) are 5 apart.
float GroundDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// Detour objects come from its own allocator, so they must go back through the matching free
// function and not through delete.
struct NavMeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

// Recast's intermediate results, freed together.
struct BuildScratch {
    rcHeightfield* hf = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    // Runs on each way out of the build, failures included. A pointer whose allocation failed is
    // still null, which these functions accept.
    ~BuildScratch() {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

// Boxes that merely touch count as overlapping.
bool BoxesOverlap(Vec3 amin, Vec3 amax, Vec3 bmin, Vec3 bmax) {
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y && amin.z <= bmax.z && amax.z >= bmin.z;
}

}  // namespace

struct NavGraph::Impl {
    // Members are destroyed in reverse order, so the crowd and the query go before the mesh they
    // point into. Keep this order.
    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    dtQueryFilter filter;
    int polys = 0;
    NavSystem* system = nullptr;
    Impl() {
        filter.setIncludeFlags(kWalkFlag);
        filter.setExcludeFlags(0);
    }
    // Snaps p to the closest walkable point, searching a box that reaches ext to each side of p.
    // It returns false before a successful Scan, which lets callers skip their own check for a
    // missing query.
    bool Nearest(const Vec3& p, const float* ext, dtPolyRef& ref, Vec3& out) const {
        if (!query) return false;
        float pt[3] = {p.x, p.y, p.z}, nearest[3];
        ref = 0;
        // Detour reports success even when the box holds no polygon, and then leaves ref at 0, so
        // both must be tested.
        if (dtStatusFailed(query->findNearestPoly(pt, ext, &filter, &ref, nearest)) || !ref) return false;
        out = Vec3(nearest[0], nearest[1], nearest[2]);
        return true;
    }
};

NavGraph::NavGraph() : impl_(std::make_unique<Impl>()) {}

// The agents are not detached one by one because the crowd dies with impl_. It is enough to clear
// their pointers and indices, so that their own destructors do not call back into this graph.
NavGraph::~NavGraph() {
    for (auto* a : agents_) {
        a->graph_ = nullptr;
        a->crowdIndex_ = -1;
        if (a->explicitGraph_ == this) a->explicitGraph_ = nullptr;
    }
    if (impl_->system) impl_->system->Remove(this);
}

void NavGraph::OnEnable() {
    if (auto* s = scene()->GetSystem<NavSystem>()) {
        impl_->system = s;
        s->Add(this);
    } else {
        log::Warn("NavGraph on '{}': the scene has no NavSystem, its agents will not move", node()->name());
    }
}

void NavGraph::OnDisable() {
    // Detach erases from agents_, so the loop has to run over a copy.
    auto agents = agents_;
    for (auto* a : agents) Detach(a);
    // The mesh and an agent's explicitGraph_ are kept, so enabling the graph again needs no new
    // Scan and PreUpdate brings those agents back.
    if (impl_->system) impl_->system->Remove(this);
    impl_->system = nullptr;
}

bool NavGraph::isEmpty() const { return impl_->polys == 0; }
int NavGraph::polygonCount() const { return impl_->polys; }

// Collects triangles, voxelizes them, builds polygons and hands those to Detour. Everything is
// made in locals and swapped in at the end. A failure also replaces the old graph, leaving this
// one empty with the reason in the log.
bool NavGraph::Scan() {
    const NavBuildSettings& s = settings;
    // The absolute value lets a negative size describe the same box as a positive one.
    Vec3 half = glm::abs(size) * 0.5f;
    Vec3 bmin = center - half, bmax = center + half;

    // Geometry: static, solid colliders on walkable or obstacle layers inside the bounds.
    std::vector<Vec3> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    // Comparing cosines avoids an angle per triangle. For 45 degrees the limit is about 0.707: a
    // 30 degree slope gives 0.866 and passes, a 60 degree slope gives 0.5 and does not.
    float walkableThr = std::cos(glm::radians(s.maxSlope));
    for (Collider* c : scene()->FindObjectsOfType<Collider>()) {
        if (!c->isActiveAndEnabled() || c->isTrigger() || c->attachedRigidbody()) continue;
        uint32_t bit = LayerBit(c->node()->layer());
        // A layer in both masks counts as walkable; the obstacle mask matters just for layers
        // outside the walkable one.
        bool walkable = s.walkableMask & bit;
        if (!walkable && !(s.obstacleMask & bit)) continue;
        // The old sizes allow this collider's triangles to be dropped again if it turns out to lie
        // outside the bounds. The areas need no such undo, as they are added after that test.
        size_t v0 = verts.size(), t0 = tris.size();
        c->AppendTriangles(verts, tris);
        // An inverted box: a collider that appends no vertices keeps it, overlaps nothing and is
        // skipped.
        Vec3 mn(1e30f), mx(-1e30f);
        for (size_t i = v0; i < verts.size(); ++i) {
            mn = glm::min(mn, verts[i]);
            mx = glm::max(mx, verts[i]);
        }
        if (!BoxesOverlap(mn, mx, bmin, bmax)) {
            verts.resize(v0);
            tris.resize(t0);
            continue;
        }
        for (size_t t = t0; t < tris.size(); t += 3) {
            // Unwalkable triangles still go into the heightfield, where they block the ground
            // beneath them. One area is pushed per triangle, as the rasterizer reads both arrays
            // in step.
            unsigned char area = RC_NULL_AREA;
            if (walkable) {
                Vec3 a = verts[size_t(tris[t])], b = verts[size_t(tris[t + 1])], d = verts[size_t(tris[t + 2])];
                Vec3 n = glm::cross(b - a, d - a);
                float len = glm::length(n);
                // The normal must point up, so the winding matters: the underside of a box has a
                // negative n.y and stays unwalkable. The length test keeps a triangle without area
                // from dividing by zero.
                if (len > 0.f && n.y / len > walkableThr) area = RC_WALKABLE_AREA;
            }
            areas.push_back(area);
        }
    }

    rcConfig cfg{};
    cfg.cs = std::max(s.cellSize, 0.01f);
    cfg.ch = std::max(s.cellHeight, 0.01f);
    cfg.walkableSlopeAngle = s.maxSlope;
    // Sizes become whole cells, rounded to the cautious side: height and radius up, climb down.
    // The defaults give ceil(1.5 / 0.25) = 6 cells of clearance, floor(0.4 / 0.25) = 1 of climb
    // and ceil(0.4 / 0.4) = 1 of radius. A climb below one cellHeight therefore becomes 0.
    cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = std::max(0, int(std::floor(s.maxClimb / cfg.ch)));
    cfg.walkableRadius = std::max(0, int(std::ceil(s.agentRadius / cfg.cs)));
    cfg.maxEdgeLen = int(12.f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 4;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = std::max(cfg.cs * 8.f, 1.f);  // coarse: the maps are gently shaped
    cfg.detailSampleMaxError = cfg.ch;
    std::memcpy(cfg.bmin, &bmin.x, sizeof(float) * 3);
    std::memcpy(cfg.bmax, &bmax.x, sizeof(float) * 3);
    // The default 60 by 60 ground at a cell size of 0.4 gives a grid of 150 by 150. Halving
    // cellSize makes four times as many columns.
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    int polys = 0;
    const char* why = nullptr;
    // Tested first so that a map without ground gets a clear reason in the log instead of a build
    // that ends with no polygons.
    bool anyWalkable = std::any_of(areas.begin(), areas.end(), [](unsigned char a) { return a == RC_WALKABLE_AREA; });
    if (!anyWalkable) {
        why = "no walkable collider inside the bounds";
    } else if (cfg.width <= 0 || cfg.height <= 0) {
        why = "the bounds are empty";
    } else {
        rcContext ctx(false);
        BuildScratch b;
        std::vector<float> fv(verts.size() * 3);
        // Relies on Vec3 being three packed floats.
        std::memcpy(fv.data(), verts.data(), fv.size() * sizeof(float));
        b.hf = rcAllocHeightfield();
        b.chf = rcAllocCompactHeightfield();
        b.cset = rcAllocContourSet();
        b.pmesh = rcAllocPolyMesh();
        b.dmesh = rcAllocPolyMeshDetail();
        // The chain stops at the first failure, so no step runs on a missing or half-built input.
        bool ok = b.hf && b.chf && b.cset && b.pmesh && b.dmesh &&
                  rcCreateHeightfield(&ctx, *b.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) &&
                  rcRasterizeTriangles(&ctx, fv.data(), int(verts.size()), tris.data(), areas.data(), int(tris.size() / 3), *b.hf,
                                       cfg.walkableClimb);
        if (ok) {
            // Makes an unwalkable span walkable when its top is within walkableClimb of walkable
            // ground below it, so low kerbs can be stepped on. It has to come before the height
            // filter, which then removes spans with too little room above.
            rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.hf);
            // No ledge filter: the erosion below already keeps agents off the edges of the ground.
            rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.hf);
            // Each step reads what the one before it produced. Erosion comes before the regions so
            // that the polygons already keep the agent radius from walls; an agent's centre can
            // then follow their very edge. The monotone partition needs no distance field, so none
            // is built.
            ok = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.hf, *b.chf) &&
                 rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.chf) &&
                 rcBuildRegionsMonotone(&ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
                 rcBuildContours(&ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.cset) &&
                 rcBuildPolyMesh(&ctx, *b.cset, cfg.maxVertsPerPoly, *b.pmesh) &&
                 rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh);
        }
        if (!ok) {
            why = "the mesh build failed";
        } else if (b.pmesh->npolys == 0) {
            why = "no walkable area is left once obstacles and the agent radius are taken off";
        } else {
            // Recast leaves the flags for the caller to fill. A polygon with flag 0 is rejected by
            // the filters and could never be walked on.
            for (int i = 0; i < b.pmesh->npolys; ++i) b.pmesh->flags[i] = b.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
            dtNavMeshCreateParams p{};
            p.verts = b.pmesh->verts;
            p.vertCount = b.pmesh->nverts;
            p.polys = b.pmesh->polys;
            p.polyAreas = b.pmesh->areas;
            p.polyFlags = b.pmesh->flags;
            p.polyCount = b.pmesh->npolys;
            p.nvp = b.pmesh->nvp;
            p.detailMeshes = b.dmesh->meshes;
            p.detailVerts = b.dmesh->verts;
            p.detailVertsCount = b.dmesh->nverts;
            p.detailTris = b.dmesh->tris;
            p.detailTriCount = b.dmesh->ntris;
            p.walkableHeight = s.agentHeight;
            p.walkableRadius = s.agentRadius;
            p.walkableClimb = s.maxClimb;
            std::memcpy(p.bmin, b.pmesh->bmin, sizeof(p.bmin));
            std::memcpy(p.bmax, b.pmesh->bmax, sizeof(p.bmax));
            p.cs = cfg.cs;
            p.ch = cfg.ch;
            p.buildBvTree = true;
            unsigned char* data = nullptr;
            int dataSize = 0;
            // Detour stores vertex indices in 16 bits, so one tile has to stay below 0xffff
            // vertices.
            if (b.pmesh->nverts >= 0xffff || !dtCreateNavMeshData(&p, &data, &dataSize)) {
                why = "the mesh is too large for one tile";
            } else {
                mesh.reset(dtAllocNavMesh());
                // With DT_TILE_FREE_DATA the mesh takes over data and frees it with the tile. If
                // no mesh was allocated nobody took it, hence the dtFree below.
                if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
                    if (!mesh) dtFree(data);
                    mesh.reset();
                    why = "the navigation mesh could not be made";
                } else {
                    query.reset(dtAllocNavMeshQuery());
                    crowd.reset(dtAllocCrowd());
                    // The crowd sizes its neighbour grid and placement search by this radius. The
                    // default 0.4 gives 1.6, raised to the largest attached agent; agents that
                    // join later do not raise it until the next Scan.
                    float maxRadius = s.agentRadius * 4.f;
                    for (auto* a : agents_) maxRadius = std::max(maxRadius, a->radius);
                    if (!query || dtStatusFailed(query->init(mesh.get(), 2048)) || !crowd ||
                        !crowd->init(std::max(1, maxAgents), maxRadius, mesh.get())) {
                        why = "the crowd could not be made";
                        crowd.reset();
                        query.reset();
                        mesh.reset();
                    } else {
                        // Slot 0 is the one ParamsOf selects. The current values are copied first,
                        // so fields not set here keep Detour's defaults.
                        dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
                        oa.velBias = 0.5f;
                        oa.adaptiveDivs = 5;
                        oa.adaptiveRings = 2;
                        oa.adaptiveDepth = 1;
                        crowd->setObstacleAvoidanceParams(0, &oa);
                        // The crowd plans with its own filter, separate from the one in Impl, so
                        // the flags must be set here as well.
                        dtQueryFilter* f = crowd->getEditableFilter(0);
                        f->setIncludeFlags(kWalkFlag);
                        f->setExcludeFlags(0);
                        // Set once everything has succeeded, so a count above zero means that
                        // mesh, query and crowd exist.
                        polys = b.pmesh->npolys;
                    }
                }
            }
        }
    }

    // Swap in the new graph and re-seat the agents on it; the old crowd goes afterwards.
    for (auto* a : agents_) a->crowdIndex_ = -1;
    // The indices cleared above belong to the old crowd and mean nothing in the new one.
    auto oldCrowd = std::move(impl_->crowd);
    auto oldQuery = std::move(impl_->query);
    auto oldMesh = std::move(impl_->mesh);
    impl_->mesh = std::move(mesh);
    impl_->query = std::move(query);
    impl_->crowd = std::move(crowd);
    impl_->polys = polys;
    if (why) {
        log::Warn("NavGraph '{}': empty after scan ({}) in bounds centre ({:.1f}, {:.1f}, {:.1f}) size ({:.1f}, {:.1f}, {:.1f}); agents stand still",
                  node()->name(), why, center.x, center.y, center.z, size.x, size.y, size.z);
    } else {
        log::Debug("NavGraph '{}': {} polygons", node()->name(), polys);
    }
    // Seat also forgets the last request, so the next Step asks for the destination again with
    // polygon references of the new mesh.
    for (auto* a : agents_) Seat(a);
    // Released by hand in this order, because the locals would otherwise be destroyed mesh first,
    // while the crowd and the query still point into it.
    oldCrowd.reset();
    oldQuery.reset();
    oldMesh.reset();
    return polys > 0;
}

bool NavGraph::SamplePosition(Vec3 p, float maxDistance, Vec3& out) const {
    float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref;
    Vec3 q;
    // The search area is a box, so its corners reach further than maxDistance. With a maxDistance
    // of 2, a point 1.9 away on both x and z is 2.69 away and is refused. On failure out is left
    // untouched.
    if (!impl_->Nearest(p, ext, ref, q) || GroundDistance(p, q) > maxDistance) return false;
    out = q;
    return true;
}

// Snaps both ends to the mesh, finds the chain of polygons between them and pulls it tight into
// corner points. On failure corners is empty, whatever it held before.
bool NavGraph::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
    corners.clear();
    dtPolyRef a, b;
    Vec3 pa, pb;
    if (!impl_->Nearest(from, kAgentExtents, a, pa) || !impl_->Nearest(to, kTargetExtents, b, pb)) return false;
    constexpr int kMax = 256;
    dtPolyRef path[kMax];
    int n = 0;
    if (dtStatusFailed(impl_->query->findPath(a, b, &pa.x, &pb.x, &impl_->filter, path, &n, kMax)) || n == 0) return false;
    Vec3 end = pb;
    // If the target cannot be reached, or the route needs more than 256 polygons, the chain ends
    // short of b. The end point is then moved onto the last polygon reached, so the corners stay
    // within the chain.
    if (path[n - 1] != b) impl_->query->closestPointOnPoly(path[n - 1], &pb.x, &end.x, nullptr);
    float pts[kMax * 3];
    int count = 0;
    impl_->query->findStraightPath(&pa.x, &end.x, path, n, pts, nullptr, nullptr, &count, kMax);
    for (int i = 0; i < count; ++i) corners.emplace_back(pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]);
    return !corners.empty();
}

// ---- agents -----------------------------------------------------------------------------

void NavGraph::Attach(PathAgent* a) {
    if (a->graph_ == this) return;
    // An agent belongs to one graph at a time. It must leave the old crowd before Seat overwrites
    // crowdIndex_, or its place there could no longer be released.
    if (a->graph_) a->graph_->Detach(a);
    a->graph_ = this;
    agents_.push_back(a);
    Seat(a);
}

void NavGraph::Detach(PathAgent* a) {
    // An agent of another graph is ignored, since its index refers to a different crowd.
    if (a->graph_ != this) return;
    Unseat(a);
    a->graph_ = nullptr;
    agents_.erase(std::remove(agents_.begin(), agents_.end(), a), agents_.end());
}

// Clamps the agent's settings to values the crowd can work with and scales its ranges by radius: a
// radius of 0.5 looks for neighbours within 4 and shortens its path within 15. A negative speed
// becomes 0, which Step treats as held in place.
static dtCrowdAgentParams ParamsOf(const PathAgent& a) {
    dtCrowdAgentParams p{};
    p.radius = std::max(a.radius, 0.01f);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = std::max(a.acceleration, 0.01f);
    p.maxSpeed = std::max(a.maxSpeed, 0.f);
    p.collisionQueryRange = p.radius * 8.f;
    p.pathOptimizationRange = p.radius * 30.f;
    p.separationWeight = 1.f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE |
                    DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

// Places the agent at the mesh point nearest its node and clears its movement state. It does not
// release an earlier place, so call Unseat first unless the old crowd is being discarded. If it
// fails the index stays -1 and Step skips the agent; nothing retries until a Scan, a Warp or a new
// Attach.
void NavGraph::Seat(PathAgent* a) {
    a->crowdIndex_ = -1;
    a->hasRequest_ = false;
    a->arrived_ = false;
    a->velocity_ = Vec3(0.f);
    if (!impl_->crowd) return;
    dtPolyRef ref;
    Vec3 p;
    if (!impl_->Nearest(a->node()->position(), kAgentExtents, ref, p)) return;  // off this mesh: stands
    dtCrowdAgentParams params = ParamsOf(*a);
    int idx = impl_->crowd->addAgent(&p.x, &params);
    if (idx < 0) {
        log::Warn("NavGraph '{}': no room for agent '{}' (maxAgents {})", node()->name(), a->node()->name(), maxAgents);
        return;
    }
    a->crowdIndex_ = idx;
    // Stores the clamped values sent to the crowd, which Step compares with the agent's settings
    // to notice changes.
    a->appliedSpeed_ = params.maxSpeed;
    a->appliedRadius_ = params.radius;
    a->appliedAccel_ = params.maxAcceleration;
    a->nodeVersion_ = a->node()->transformVersion();
}

void NavGraph::Unseat(PathAgent* a) {
    // Without a place there is nothing to remove, so this may be called for an agent that was
    // never seated.
    if (a->crowdIndex_ >= 0 && impl_->crowd) impl_->crowd->removeAgent(a->crowdIndex_);
    a->crowdIndex_ = -1;
    a->velocity_ = Vec3(0.f);
}

// Goes through the agents twice, with the crowd update in between: first node moves, settings and
// goals go into the crowd, then positions and rotations come back out. A missing crowd or a dt of
// zero leaves everything as it is.
void NavGraph::Step(float dt) {
    dtCrowd* crowd = impl_->crowd.get();
    if (!crowd || agents_.empty() || dt <= 0.f) return;
    struct Held { PathAgent* a; Vec3 pos; };
    std::vector<Held> held;
    for (auto* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(a->crowdIndex_);
        Node* n = a->node();
        // Someone else moved the node: follow it (a nudge along the mesh, or a re-seat).
        if (n->transformVersion() != a->nodeVersion_) {
            Vec3 np = n->position();
            Vec3 cur(ag->npos[0], ag->npos[1], ag->npos[2]);
            float d = GroundDistance(np, cur);
            // With a radius of 0.4, a move of more than 0.8 over the ground counts as a jump and
            // gets a new place; a shorter one slides the agent along the mesh.
            if (d > a->radius * 2.f) {
                Unseat(a);
                Seat(a);
                if (a->crowdIndex_ < 0) continue;
                // The new place may be another slot, so the old pointer must not be used any more.
                // Seat cleared the request, so the goal is asked for again further down in this
                // same Step.
                ag = crowd->getEditableAgent(a->crowdIndex_);
            } else if (d > 1e-4f) {
                ag->corridor.movePosition(&np.x, impl_->query.get(), &impl_->filter);
                // The corridor stops at mesh borders and may end short of np. Copying its result
                // keeps the agent's position and its corridor in agreement.
                dtVcopy(ag->npos, ag->corridor.getPos());
            }
            // Taken over even when the move was too small to act on, so that it is not examined
            // again next frame.
            a->nodeVersion_ = n->transformVersion();
        }
        // Settings that may change every frame.
        float speed = std::max(a->maxSpeed, 0.f);
        if (speed != a->appliedSpeed_ || a->radius != a->appliedRadius_ || a->acceleration != a->appliedAccel_) {
            dtCrowdAgentParams p = ParamsOf(*a);
            crowd->updateAgentParameters(a->crowdIndex_, &p);
            a->appliedSpeed_ = p.maxSpeed;
            a->appliedRadius_ = p.radius;
            a->appliedAccel_ = p.maxAcceleration;
        }
        // Destination.
        Vec3 goal;
        bool hasGoal = false;
        // The target is held weakly, so a destroyed node simply stops being a goal. One that is
        // inactive gives no goal either, until it is active again.
        if (auto t = a->target_.lock(); t && t->IsAlive() && t->activeInHierarchy()) {
            goal = t->position();
            hasGoal = true;
        } else if (a->hasPoint_) {
            goal = a->point_;
            hasGoal = true;
        }
        // Read after any nudge or new seat above, so a held agent is later put back where it was
        // moved to.
        Vec3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
        a->sinceRequest_ += dt;
        if (!hasGoal) {
            // Reset once, when a request is still open; later frames without a goal leave the
            // crowd alone.
            if (a->hasRequest_) crowd->resetMoveTarget(a->crowdIndex_);
            a->hasRequest_ = false;
            a->arrived_ = false;
        } else if (GroundDistance(pos, goal) <= a->stoppingDistance) {
            if (!a->arrived_) {
                const float zero[3] = {0, 0, 0};
                // Sent once on arrival to brake the agent. As hasRequest_ is cleared too, a goal
                // that moves out of stoppingDistance gets a fresh request at once.
                crowd->requestMoveVelocity(a->crowdIndex_, zero);
                a->arrived_ = true;
                a->hasRequest_ = false;
            }
        } else {
            // Compares raw goals, not snapped ones, so a goal standing off the mesh does not look
            // as if it had moved.
            float moved = a->hasRequest_ ? glm::distance(goal, a->requested_) : 1e9f;
            // Keeps a moving target from causing a new path each frame. With a radius of 0.4 the
            // limit is max(2, 1.6) = 2: a larger shift replans at once, one between 0.05 and 2
            // waits for repathInterval, and a smaller one is ignored.
            bool due = !a->hasRequest_ || a->arrived_ || moved > std::max(2.f, a->radius * 4.f) ||
                       (moved > 0.05f && a->sinceRequest_ >= a->repathInterval);
            if (due) {
                dtPolyRef ref;
                Vec3 q;
                // If no mesh lies near the goal, an earlier request stays in force and
                // sinceRequest_ runs on, so the search is tried again in later frames.
                if (impl_->Nearest(goal, kTargetExtents, ref, q)) {
                    crowd->requestMoveTarget(a->crowdIndex_, ref, &q.x);
                    a->hasRequest_ = true;
                    a->requested_ = goal;
                    a->sinceRequest_ = 0.f;
                }
                a->arrived_ = false;
            }
        }
        if (speed <= 0.f) {
            // Held in place: nothing, not even a push from its neighbours, moves it.
            dtVset(ag->vel, 0, 0, 0);
            dtVset(ag->nvel, 0, 0, 0);
            dtVset(ag->dvel, 0, 0, 0);
            held.push_back({a, pos});
        }
    }

    crowd->update(dt, nullptr);

    for (auto& h : held) {
        dtCrowdAgent* ag = crowd->getEditableAgent(h.a->crowdIndex_);
        // The update may still have pushed the agent out of a neighbour's way. Moving the corridor
        // back together with the position keeps the two in step.
        ag->corridor.movePosition(&h.pos.x, impl_->query.get(), &impl_->filter);
        dtVcopy(ag->npos, ag->corridor.getPos());
        dtVset(ag->vel, 0, 0, 0);
    }
    for (auto* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        const dtCrowdAgent* ag = crowd->getAgent(a->crowdIndex_);
        Node* n = a->node();
        Vec3 np(ag->npos[0], ag->npos[1], ag->npos[2]);
        a->velocity_ = Vec3(ag->vel[0], ag->vel[1], ag->vel[2]);
        // A held agent's node is not written, and neither is one whose position hardly changed,
        // which spares needless transform updates.
        if (a->maxSpeed > 0.f && glm::distance(np, n->position()) > 1e-5f) n->SetPosition(np);
        float flat = glm::length(Vec2(a->velocity_.x, a->velocity_.z));
        // Near standstill the direction of the velocity is mostly noise, so the agent keeps its
        // heading.
        if (a->updateRotation && a->maxSpeed > 0.f && flat > 0.1f) {
            // With x first, yaw 0 faces +z and a velocity along +x gives 90 degrees.
            float want = glm::degrees(std::atan2(a->velocity_.x, a->velocity_.z));
            float have = n->eulerAngles().y;
            float step = a->rotationSpeed * dt;
            float d = DeltaAngle(have, want);
            // Turns by at most step: a rotationSpeed of 180 and a dt of 0.1 allow 18 degrees. The
            // clamp also prevents overshooting the wanted heading.
            float next = have + std::clamp(d, -step, step);
            n->SetRotation(Euler(0.f, next, 0.f));
        }
        // Read after the writes above, so the next Step does not take them for a move by someone
        // else.
        a->nodeVersion_ = n->transformVersion();
    }
}

// ---- system -----------------------------------------------------------------------------

NavSystem::NavSystem(Scene& scene) {
    for (auto* g : scene.FindObjectsOfType<NavGraph>())
        if (g->isActiveAndEnabled()) g->OnEnable();
    // Agents are just listed here; PreUpdate attaches them to a graph.
    for (auto* a : scene.FindObjectsOfType<PathAgent>())
        if (a->isActiveAndEnabled()) Add(a);
}

NavSystem::~NavSystem() {
    // Clears the links back to this system, so agents and graphs that outlive it do not call
    // Remove on a dead object.
    for (auto* a : agents_) a->system_ = nullptr;
    for (auto* g : graphs_) g->impl_->system = nullptr;
}

void NavSystem::Add(NavGraph* g) {
    // A graph listed twice would be stepped twice per frame. New ones go to the end, so the
    // primary graph stays the same while it is listed.
    if (std::find(graphs_.begin(), graphs_.end(), g) == graphs_.end()) graphs_.push_back(g);
}

void NavSystem::Remove(NavGraph* g) {
    // Keeps the order of the rest, so when the primary graph leaves, the next oldest takes its
    // place.
    graphs_.erase(std::remove(graphs_.begin(), graphs_.end(), g), graphs_.end());
}

void NavSystem::Add(PathAgent* a) {
    a->system_ = this;
    if (std::find(agents_.begin(), agents_.end(), a) == agents_.end()) agents_.push_back(a);
}

void NavSystem::Remove(PathAgent* a) {
    agents_.erase(std::remove(agents_.begin(), agents_.end(), a), agents_.end());
    a->system_ = nullptr;
}

void NavSystem::PreUpdate(float dt) {
    for (auto* a : agents_) {
        // Checked each frame, so agents follow when the primary graph changes. An agent whose
        // named graph is disabled waits for it and does not fall back to the primary one.
        NavGraph* want = a->explicitGraph_ ? a->explicitGraph_ : primary();
        if (want && a->graph_ != want && want->isActiveAndEnabled()) want->Attach(a);
    }
    // A copy, so that graphs added or removed while stepping do not upset the loop.
    auto graphs = graphs_;
    for (auto* g : graphs) g->Step(dt);
}

// ---- PathAgent --------------------------------------------------------------------------

PathAgent::~PathAgent() {
    // The graph and the system keep raw pointers to the agent, so both must drop it before it is
    // gone.
    if (graph_) graph_->Detach(this);
    if (system_) system_->Remove(this);
}

void PathAgent::OnEnable() {
    if (auto* s = scene()->GetSystem<NavSystem>()) {
        s->Add(this);
        NavGraph* g = explicitGraph_ ? explicitGraph_ : s->primary();
        // Attaches at once if a graph is ready; otherwise PreUpdate does it once one is enabled.
        if (g && g->isActiveAndEnabled()) g->Attach(this);
    }
}

void PathAgent::OnDisable() {
    if (graph_) graph_->Detach(this);
    if (system_) system_->Remove(this);
}

void PathAgent::SetTarget(Node* t) {
    // A target and a fixed point exclude each other: setting one drops the other.
    target_ = t ? t->weak() : std::weak_ptr<Node>{};
    hasPoint_ = false;
    hasRequest_ = false;
    arrived_ = false;
}

Node* PathAgent::target() const {
    auto t = target_.lock();
    return t ? t.get() : nullptr;
}

void PathAgent::SetDestination(Vec3 p) {
    target_.reset();
    point_ = p;
    hasPoint_ = true;
    // Makes the next Step request the new point at once, without waiting for repathInterval.
    hasRequest_ = false;
    arrived_ = false;
}

void PathAgent::ClearDestination() {
    target_.reset();
    // hasRequest_ is left as it is on purpose: Step needs to see an open request without a goal to
    // reset the crowd's move target.
    hasPoint_ = false;
}

void PathAgent::SetGraph(NavGraph* g) {
    // With null the agent stays where it is until PreUpdate moves it to the primary graph.
    explicitGraph_ = g;
    if (g && isActiveAndEnabled()) g->Attach(this);
}

void PathAgent::Warp(Vec3 p) {
    node()->SetPosition(p);
    if (graph_) {
        NavGraph* g = graph_;
        // A new place is taken at p without sliding there along the mesh. The destination is kept,
        // and the next Step requests it again from the new position.
        g->Unseat(this);
        g->Seat(this);
        if (crowdIndex_ >= 0) {
            Vec3 q;
            // Seat snaps the crowd's agent but not the node, so the node is brought onto the mesh
            // here; a radius of 0.4 searches within 5.6. If no seat was found, the node stays at
            // p.
            if (g->SamplePosition(p, radius * 4.f + 4.f, q)) node()->SetPosition(q);
            nodeVersion_ = node()->transformVersion();
        }
    }
}

}  // namespace engine
