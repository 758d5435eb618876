#pragma once
// Colliders: the shapes a node brings to the physics world. A collider belongs to the nearest
// Rigidbody on its node or its parents; without one it is static. A trigger reports
// trigger-enter and never pushes anything.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Rigidbody;

struct PhysicsMaterial {
    float friction = 0.6f;
    float bounciness = 0.f;  // 0 = no bounce, 1 = keeps all speed
};

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    const PhysicsMaterial& material() const { return material_; }
    void SetMaterial(PhysicsMaterial m);
    // Offset of the shape in the node's local space.
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 c);

    // The Rigidbody this collider moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // Node that contacts and ray hits report: the body's node, else the collider's own node.
    Node* ownerNode() const;

    // The shape as world-space triangles (appended), for navigation and debugging.
    virtual void AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const = 0;
    // World-space bounding box of the shape.
    void WorldBounds(Vec3& min, Vec3& max) const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    friend class PhysicsWorld;
    // A new Bullet shape in world units for the given absolute scale (unit scale for a plane).
    virtual btCollisionShape* MakeShape(Vec3 scale) const = 0;
    // Whether the shape is a static-only kind (triangle mesh, infinite plane).
    virtual bool staticOnly() const { return false; }
    void Changed();  // shape or flags changed: the world rebuilds what it must

    bool isTrigger_ = false;
    PhysicsMaterial material_;
    Vec3 center_{0.f};

public:
    uint64_t joinOrder() const { return joinOrder_; }

private:
    PhysicsWorld* world_ = nullptr;
    void* entry_ = nullptr;  // the world's bookkeeping for this collider
    uint64_t joinOrder_ = 0;  // when it first joined a world (orders the world's bookkeeping)
};

class BoxCollider : public Collider {
public:
    Vec3 size() const { return size_; }
    void SetSize(Vec3 s);
    void AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const override;

protected:
    btCollisionShape* MakeShape(Vec3 scale) const override;
    Vec3 size_{1.f};
};

class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    void AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const override;

protected:
    btCollisionShape* MakeShape(Vec3 scale) const override;
    float radius_ = 0.5f;
};

// A capsule along one local axis (0 = x, 1 = y, 2 = z); height includes both caps.
class CapsuleCollider : public Collider {
public:
    float radius() const { return radius_; }
    float height() const { return height_; }
    int direction() const { return direction_; }
    void SetRadius(float r);
    void SetHeight(float h);
    void SetDirection(int axis);
    void AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const override;

protected:
    btCollisionShape* MakeShape(Vec3 scale) const override;
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = 1;
};

// A static triangle mesh in the node's local space (maps, terrain). With a dynamic body it acts
// as static geometry of its own.
class MeshCollider : public Collider {
public:
    void SetMesh(std::vector<Vec3> vertices, std::vector<int> indices);
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    void AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const override;

protected:
    btCollisionShape* MakeShape(Vec3 scale) const override;
    bool staticOnly() const override { return true; }
    std::vector<Vec3> vertices_;
    std::vector<int> indices_;
};

// The node's local x-z plane facing +y (ground). size 0 means unbounded; a finite plane is
// size.x by size.y units (scaled with the node) and has a thin solid underside.
class PlaneCollider : public Collider {
public:
    Vec2 size() const { return size_; }
    void SetSize(Vec2 s);
    void AppendTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const override;
    // Side of the square used for an unbounded plane's triangles.
    static constexpr float kUnboundedExtent = 2000.f;

protected:
    btCollisionShape* MakeShape(Vec3 scale) const override;
    bool staticOnly() const override { return true; }
    Vec2 size_{0.f};
};

}  // namespace engine
