#pragma once
// Triangle meshes with positions, normals and vertex colours, and the procedural builders
// the game's models are made of. Builders produce faceted meshes (one normal per face) for the
// flat, low-poly look.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Vertex {
    Vec3 position{0.f};
    Vec3 normal{0.f, 1.f, 0.f};
    Vec4 color{1.f};
};

struct Bounds {
    Vec3 center{0.f};
    Vec3 extents{0.f};  // half size
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.f; }
    bool Contains(Vec3 p) const;
    void Encapsulate(Vec3 p);
    void Encapsulate(const Bounds& b);
    // The axis-aligned box around this box moved by `m`.
    Bounds Transformed(const Mat4& m) const;
    static Bounds FromMinMax(Vec3 mn, Vec3 mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }
};

class Mesh {
public:
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangles; cross(b - a, c - a) points outward

    int triangleCount() const { return int(indices.size() / 3); }
    const Bounds& bounds() const { return bounds_; }
    void RecalculateBounds();
    // Call after changing vertices or indices so renderers upload the new data.
    void MarkChanged() { ++version_; RecalculateBounds(); }
    uint64_t version() const { return version_; }
    uint64_t id() const { return id_; }

    Mesh();

private:
    Bounds bounds_;
    uint64_t version_ = 1;
    uint64_t id_;
};

using MeshPtr = std::shared_ptr<Mesh>;

namespace meshes {

// All sizes are full sizes; every shape is centred on the origin unless told otherwise.
MeshPtr Box(Vec3 size, Color color = {});
MeshPtr Sphere(float radius, int segments = 12, int rings = 8, Color color = {});
// Capsule along y: total height includes both caps.
MeshPtr Capsule(float radius, float height, int segments = 12, int capRings = 4, Color color = {});
MeshPtr Cylinder(float radius, float height, int segments = 12, Color color = {});
// Cone along y, base at -height/2, tip at +height/2.
MeshPtr Cone(float radius, float height, int segments = 12, Color color = {});
// Torus in the xz plane.
MeshPtr Torus(float radius, float tubeRadius, int segments = 16, int sides = 8, Color color = {});
// Plane in the xz plane facing +y, split into cells.
MeshPtr Plane(Vec2 size, int cellsX = 1, int cellsZ = 1, Color color = {});

// A copy of `mesh` moved by `transform` (normals turned with it).
MeshPtr Transformed(const Mesh& mesh, const Mat4& transform);
// One mesh holding all parts, each placed by its transform.
MeshPtr Merge(const std::vector<std::pair<MeshPtr, Mat4>>& parts);
// Multiplies every vertex colour by `tint` (in place) and returns the mesh.
MeshPtr Tint(MeshPtr mesh, Color tint);
// Sets every vertex colour to `color` (in place).
MeshPtr Paint(MeshPtr mesh, Color color);
// A placement matrix from position, Euler angles in degrees and scale.
Mat4 Place(Vec3 position, Vec3 eulerDegrees = Vec3(0.f), Vec3 scale = Vec3(1.f));

}  // namespace meshes
}  // namespace engine
