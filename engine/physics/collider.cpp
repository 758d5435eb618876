/*
 * Gives each collider type two forms of its geometry: a Bullet shape for simulation and a list of
 * world-space triangles. MakeShape applies the scale it needs but leaves out center_ and the
 * node's position and rotation, while AppendTriangles passes its points through the node's
 * transform. Setters store a value and call Changed, which marks the collider dirty in the physics
 * world if it is registered there. WorldBounds is derived from the triangles, so it follows that
 * second form and not the Bullet shape.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <btBulletCollisionCommon.h>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

// Floor for half extents and radii, so a zero size or scale does not produce a degenerate box,
// sphere or capsule.
constexpr float kMinExtent = 1e-4f;

btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }


// Convex shapes keep a margin inside their extents; small shapes get a small margin.
void FitMargin(btCollisionShape* s, float smallestHalfExtent) {
    // The margin is a fifth of the smallest half extent, capped at 0.04: a half extent of 0.05
    // gives 0.01, and 0.2 or more gives 0.04.
    s->setMargin(std::min(0.04f, std::max(smallestHalfExtent * 0.2f, 1e-5f)));
}

// Rings of a capsule (or a sphere when halfLength is 0) along local y, in unit-free local space.
void AppendCapsule(const Node* node, Vec3 center, int axis, float radius, float halfLength,
                   std::vector<Vec3>& verts, std::vector<int>& tris) {
    constexpr int kSeg = 8, kRings = 3;  // rings per hemisphere, poles excluded
    // Both swaps are pure rotations, not mirrorings, so triangles keep their outward winding on
    // all three axes.
    auto toLocal = [&](Vec3 p) {
        // p is along y; swap onto the capsule's axis.
        if (axis == 0) return center + Vec3(p.y, -p.x, p.z);
        if (axis == 2) return center + Vec3(p.x, p.z, -p.y);
        return center + p;
    };
    // The output vectors may already hold other geometry, so indices are offset by the vertices
    // present on entry.
    int base = int(verts.size());
    const float pi = 3.14159265f;
    std::vector<std::pair<float, float>> rings;  // (y, ring radius)
    for (int r = 1; r <= kRings; ++r) {
        float a = -pi / 2 + (pi / 2) * float(r) / float(kRings);
        rings.push_back({-halfLength + radius * std::sin(a), radius * std::cos(a)});
    }
    for (int r = kRings - 1; r >= 0; --r) {
        float a = -pi / 2 + (pi / 2) * float(r) / float(kRings);
        rings.push_back({halfLength - radius * std::sin(a), radius * std::cos(a)});
    }
    // Vertex order matters to the index arithmetic below: bottom pole, then the rings from low to
    // high with kSeg points each, then the top pole.
    verts.push_back(node->TransformPoint(toLocal(Vec3(0, -halfLength - radius, 0))));
    for (auto [y, rr] : rings)
        for (int s = 0; s < kSeg; ++s) {
            float t = 2.f * pi * float(s) / float(kSeg);
            verts.push_back(node->TransformPoint(toLocal(Vec3(rr * std::cos(t), y, rr * std::sin(t)))));
        }
    verts.push_back(node->TransformPoint(toLocal(Vec3(0, halfLength + radius, 0))));
    int nr = int(rings.size());
    int top = base + 1 + nr * kSeg;
    // Fans around the two poles. The top one takes its ring points in reverse order so that both
    // face outward.
    for (int s = 0; s < kSeg; ++s) {
        // Wraps the last segment back to point 0, so the seam shares vertices.
        int s1 = (s + 1) % kSeg;
        tris.insert(tris.end(), {base, base + 1 + s, base + 1 + s1});
        tris.insert(tris.end(), {top, base + 1 + (nr - 1) * kSeg + s1, base + 1 + (nr - 1) * kSeg + s});
    }
    // Joins each ring to the one above it with two triangles per segment, a and b below, c and d
    // above.
    for (int r = 0; r + 1 < nr; ++r)
        for (int s = 0; s < kSeg; ++s) {
            int s1 = (s + 1) % kSeg;
            int a = base + 1 + r * kSeg + s, b = base + 1 + r * kSeg + s1;
            int c = base + 1 + (r + 1) * kSeg + s, d = base + 1 + (r + 1) * kSeg + s1;
            tris.insert(tris.end(), {a, d, b, a, c, d});
        }
}

void AppendBox(const Node* node, Vec3 center, Vec3 half, std::vector<Vec3>& verts, std::vector<int>& tris) {
    int base = int(verts.size());
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is (+x,
        // -y, +z). The face table relies on this numbering.
        Vec3 c(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        verts.push_back(node->TransformPoint(center + c));
    }
    // Outward-facing (counter-clockwise seen from outside, y up).
    static const int kFaces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                      {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (auto& f : kFaces) tris.insert(tris.end(), {base + f[0], base + f[1], base + f[2]});
}

// Lets OwnedMeshShape own its triangles. Bases are built in the order listed, so the mesh exists
// before the Bullet base reads it and is destroyed after it. Bullet keeps only a pointer to the
// mesh, and a plain member would be set up too late.
struct MeshHolder {
    std::unique_ptr<btTriangleMesh> mesh;
};
class OwnedMeshShape : MeshHolder, public btBvhTriangleMeshShape {
public:
    explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> m)
        : MeshHolder{std::move(m)}, btBvhTriangleMeshShape(mesh.get(), true) {}
};

}  // namespace

// ---- Collider ---------------------------------------------------------------------------

Collider::~Collider() {
    // Covers a collider destroyed while still registered, so the world is not left with a dangling
    // pointer.
    if (world_) world_->Unregister(this);
}

void Collider::OnEnable() {
    // A scene without a PhysicsWorld is allowed; the collider then simply takes no part in
    // physics.
    if (auto* w = scene()->GetSystem<PhysicsWorld>()) w->Register(this);
}

void Collider::OnDisable() {
    if (world_) world_->Unregister(this);
}

// Does nothing while the collider is in no world, so setters may be called before it is enabled.
void Collider::Changed() {
    if (world_) world_->MarkDirty(this);
}

void Collider::SetTrigger(bool t) {
    if (isTrigger_ == t) return;
    isTrigger_ = t;
    Changed();
}
void Collider::SetMaterial(PhysicsMaterial m) {
    material_ = m;
    Changed();
}
void Collider::SetCenter(Vec3 c) {
    center_ = c;
    Changed();
}

// Searches from the collider's own node up to the root and returns the nearest body that is alive
// and enabled. A disabled body is passed over, so a parent's body can take its place. Nothing is
// cached: the result can change when nodes move or bodies are toggled.
Rigidbody* Collider::attachedRigidbody() const {
    for (Node* n = node(); n; n = n->parent())
        for (auto& c : n->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->IsAlive() && rb->enabled()) return rb;
    return nullptr;
}

// Without a body, the collider's own node is the owner.
Node* Collider::ownerNode() const {
    Rigidbody* rb = attachedRigidbody();
    return rb ? rb->node() : node();
}

// Builds the full triangle list on each call, so the cost grows with the mesh. An unbounded plane
// reports the finite square that its triangles cover.
void Collider::WorldBounds(Vec3& mn, Vec3& mx) const {
    std::vector<Vec3> v;
    std::vector<int> t;
    AppendTriangles(v, t);
    mn = Vec3(std::numeric_limits<float>::max());
    mx = Vec3(-std::numeric_limits<float>::max());
    for (auto& p : v) {
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
    }
    // With no vertices the limits would stay inverted, so the box collapses to the node's
    // position.
    if (v.empty()) mn = mx = node()->position();
}

// ---- shapes -----------------------------------------------------------------------------

void BoxCollider::SetSize(Vec3 s) {
    size_ = s;
    Changed();
}
btCollisionShape* BoxCollider::MakeShape(Vec3 scale) const {
    // abs() accepts negative sizes; the factor 0.5 turns the full size into the half extents
    // Bullet expects.
    Vec3 h = glm::max(glm::abs(size_) * scale * 0.5f, Vec3(kMinExtent));
    auto* s = new btBoxShape(ToBt(h));
    // btBoxShape keeps its margin inside the extents: set it, then the extents again.
    FitMargin(s, std::min({h.x, h.y, h.z}));
    // Bullet adds the margin back around the stored dimensions. A half extent of 0.5 with margin
    // 0.04 is stored as 0.46, so the outer size stays 0.5. The margin is at most a fifth of the
    // smallest half extent, which keeps the stored values positive.
    s->setImplicitShapeDimensions(ToBt(h) - btVector3(s->getMargin(), s->getMargin(), s->getMargin()));
    return s;
}
void BoxCollider::AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const {
    AppendBox(node(), center_, glm::abs(size_) * 0.5f, verts, tris);
}

void SphereCollider::SetRadius(float r) {
    radius_ = r;
    Changed();
}
btCollisionShape* SphereCollider::MakeShape(Vec3 scale) const {
    // A Bullet sphere has a single radius, so the largest axis wins: radius 0.5 at scale (1, 2, 1)
    // becomes 1.
    float s = std::max({scale.x, scale.y, scale.z});
    return new btSphereShape(std::max(std::fabs(radius_) * s, kMinExtent));
}
void SphereCollider::AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const {
    // The node's scale is applied by TransformPoint; a non-uniform scale gives an ellipsoid here
    // while the simulated sphere uses the largest axis.
    AppendCapsule(node(), center_, 1, std::fabs(radius_), 0.f, verts, tris);
}

void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    Changed();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    Changed();
}
void CapsuleCollider::SetDirection(int axis) {
    // MakeShape indexes the scale vector with this value, so it has to stay within 0 to 2.
    direction_ = std::clamp(axis, 0, 2);
    Changed();
}
btCollisionShape* CapsuleCollider::MakeShape(Vec3 scale) const {
    int a = direction_;
    float along = scale[a];
    // The larger of the two axes across the capsule sets its radius.
    float across = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
    float r = std::max(std::fabs(radius_) * across, kMinExtent);
    // height_ spans the whole capsule, but Bullet wants only the part between the cap centres.
    // Radius 0.5 and height 2 at unit scale give 1. A height below the diameter gives 0, which
    // leaves a sphere.
    float h = std::max(std::fabs(height_) * along - 2.f * r, 0.f);
    btCollisionShape* s = a == 0 ? static_cast<btCollisionShape*>(new btCapsuleShapeX(r, h))
                        : a == 2 ? static_cast<btCollisionShape*>(new btCapsuleShapeZ(r, h))
                                 : static_cast<btCollisionShape*>(new btCapsuleShape(r, h));
    return s;
}
void CapsuleCollider::AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const {
    float r = std::fabs(radius_);
    // Same split as in MakeShape, but halved and unscaled, since the node's transform applies the
    // scale afterwards.
    AppendCapsule(node(), center_, direction_, r, std::max(std::fabs(height_) * 0.5f - r, 0.f), verts, tris);
}

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    // Drops an incomplete last triangle: 7 indices become 6.
    indices_.resize(indices_.size() / 3 * 3);
    Changed();
}
btCollisionShape* MeshCollider::MakeShape(Vec3 scale) const {
    Vec3 s = node()->lossyScale();  // a mesh keeps mirrored axes
    auto mesh = std::make_unique<btTriangleMesh>();
    int n = int(vertices_.size());
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        int a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        // Triangles with an index outside the vertex list are left out. AppendTriangles makes the
        // same test, so both forms hold the same triangles.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        mesh->addTriangle(ToBt(vertices_[size_t(a)] * s), ToBt(vertices_[size_t(b)] * s),
                          ToBt(vertices_[size_t(c)] * s), false);
    }
    // A BVH shape needs at least one triangle, so an empty mesh gets a shape that collides with
    // nothing.
    if (mesh->getNumTriangles() == 0) return new btEmptyShape();
    return new OwnedMeshShape(std::move(mesh));
}
void MeshCollider::AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const {
    int base = int(verts.size());
    int n = int(vertices_.size());
    // Every vertex is copied, even unused ones, so the mesh's own indices stay valid once base is
    // added.
    for (auto& v : vertices_) verts.push_back(node()->TransformPoint(v));
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        int a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        tris.insert(tris.end(), {base + a, base + b, base + c});
    }
}

void PlaneCollider::SetSize(Vec2 s) {
    size_ = s;
    Changed();
}
btCollisionShape* PlaneCollider::MakeShape(Vec3 scale) const {
    // A size of zero or less on either axis means an endless plane through the local origin,
    // facing +y.
    if (size_.x <= 0.f || size_.y <= 0.f) return new btStaticPlaneShape(btVector3(0, 1, 0), 0);
    // A finite plane: a slab whose top face is the plane, so fast bodies do not pass through.
    constexpr float kThickness = 0.5f;
    auto* c = new btCompoundShape(false, 1);
    // The thickness is not scaled, so a flat or tiny node still gets a slab 0.5 deep.
    Vec3 h(size_.x * 0.5f * scale.x, kThickness * 0.5f, size_.y * 0.5f * scale.z);
    auto* box = new btBoxShape(ToBt(h));
    btTransform t;
    t.setIdentity();
    // Moves the box down by half its thickness, so it spans y from -0.5 to 0 and its top lies on
    // the plane. The compound is there to hold this offset, and it does not delete its child:
    // whoever frees it must free the box too.
    t.setOrigin(btVector3(0, -kThickness * 0.5f, 0));
    c->addChildShape(t, box);
    return c;
}
void PlaneCollider::AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const {
    bool unbounded = size_.x <= 0.f || size_.y <= 0.f;
    // kUnboundedExtent is the full side of the square used for an endless plane, hence the half.
    Vec2 half = unbounded ? Vec2(kUnboundedExtent * 0.5f) : size_ * 0.5f;
    int base = int(verts.size());
    if (unbounded) {
        // Unscaled: an unbounded plane stays unbounded whatever the node's scale.
        Vec3 o = node()->TransformPoint(center_);
        Quat r = node()->rotation();
        for (Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)})
            verts.push_back(o + r * Vec3(c.x * half.x, 0.f, c.y * half.y));
    } else {
        for (Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)})
            verts.push_back(node()->TransformPoint(center_ + Vec3(c.x * half.x, 0.f, c.y * half.y)));
    }
    // Two triangles wound to face the plane's +y side; there is no underside.
    tris.insert(tris.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

}  // namespace engine
