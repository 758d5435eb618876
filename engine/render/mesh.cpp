/*
 * Builds coloured triangle meshes from simple shapes and keeps the boxes around them. Shape
 * builders turn their surface into four-cornered patches and hand them to Quad, which falls back
 * on Tri when a patch is bent or has a collapsed side; both append to the mesh and settle winding
 * from an outward hint. Round solids share Lathe and differ in the profile they pass to it.
 * Builders end in Done, so a new mesh leaves with bounds that fit its vertices. Tint and Paint
 * instead edit an existing mesh and raise its version.
 */
#include "engine/render/mesh.h"

#include <atomic>
#include <cmath>

namespace engine {

namespace {
// Atomic, so meshes constructed on different threads still get distinct ids. The renderer finds
// its GPU copy of a mesh by this id.
std::atomic<uint64_t> g_meshIds{1};
constexpr float kPi = 3.14159265358979f;
}

Mesh::Mesh() : id_(g_meshIds++) {}

bool Bounds::Contains(Vec3 p) const {
    Vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

// Growing a default Bounds keeps the origin inside, because its centre and extents are zero. Start
// from a first real point or box when the origin should not count, as Renderer::Picture does.
void Bounds::Encapsulate(Vec3 p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }

void Bounds::Encapsulate(const Bounds& b) { *this = FromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max())); }

Bounds Bounds::Transformed(const Mat4& m) const {
    Vec3 c = Vec3(m * Vec4(center, 1.f));
    // With the matrix entries made absolute, each new half size is the largest reach of any corner
    // along that axis. Extents (1, 2, 3) turned 90 degrees around y become (3, 2, 1). The w of 0
    // below keeps translation out of the size.
    Mat4 a(glm::abs(m[0]), glm::abs(m[1]), glm::abs(m[2]), glm::abs(m[3]));
    Vec3 e = Vec3(a * Vec4(extents, 0.f));
    return {c, e};
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex keeps the origin out of the box unless the mesh reaches it.
    Vec3 mn = vertices[0].position, mx = mn;
    for (auto& v : vertices) {
        mn = glm::min(mn, v.position);
        mx = glm::max(mx, v.position);
    }
    bounds_ = Bounds::FromMinMax(mn, mx);
}

namespace meshes {

namespace {

Vec4 C(Color c) { return {c.r, c.g, c.b, c.a}; }

// Adds one faceted triangle; turns it so its normal points along `outward`.
void Tri(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 outward, Vec4 col) {
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    // The cross product's length is twice the area. A triangle without area adds nothing, which
    // also avoids dividing by zero below.
    if (len < 1e-9f) return;
    n /= len;
    if (glm::dot(n, outward) < 0.f) {
        // Swapping two corners reverses the winding, so the normal has to flip with it to keep
        // cross(b - a, c - a) pointing outward.
        std::swap(b, c);
        n = -n;
    }
    uint32_t base = uint32_t(m.vertices.size());
    m.vertices.push_back({a, n, col});
    m.vertices.push_back({b, n, col});
    m.vertices.push_back({c, n, col});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// A flat quad shares its four corners between its two triangles (less vertex work).
void Quad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward, Vec4 col) {
    Vec3 n1 = glm::cross(b - a, c - a), n2 = glm::cross(c - a, d - a);
    float l1 = glm::length(n1), l2 = glm::length(n2);
    // Shared corners need one normal, so both halves must have area and lie within about 0.8
    // degrees of the same plane. Otherwise each half goes to Tri with its own normal. The length
    // tests come first and guard the divisions. At the axis of a Cone or Cylinder two corners
    // coincide, and Tri drops the empty half.
    if (l1 < 1e-9f || l2 < 1e-9f || glm::dot(n1 / l1, n2 / l2) < 0.9999f) {
        Tri(m, a, b, c, outward, col);
        Tri(m, a, c, d, outward, col);
        return;
    }
    Vec3 n = n1 / l1;
    if (glm::dot(n, outward) < 0.f) {
        // The corners run around the edge, so exchanging b and d walks the same quad the other way
        // while keeping a-c as the diagonal.
        std::swap(b, d);
        n = -n;
    }
    uint32_t base = uint32_t(m.vertices.size());
    for (Vec3 p : {a, b, c, d}) m.vertices.push_back({p, n, col});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshPtr Done(MeshPtr m) {
    m->RecalculateBounds();
    return m;
}

// A surface of revolution around y from a profile of (radius, y) points, bottom to top.
MeshPtr Lathe(const std::vector<Vec2>& profile, int segments, Vec4 col) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    for (size_t k = 0; k + 1 < profile.size(); ++k) {
        for (int i = 0; i < segments; ++i) {
            float a0 = 2.f * kPi * float(i) / float(segments), a1 = 2.f * kPi * float(i + 1) / float(segments);
            auto P = [&](const Vec2& pr, float a) { return Vec3(pr.x * std::cos(a), pr.y, pr.x * std::sin(a)); };
            Vec3 p00 = P(profile[k], a0), p01 = P(profile[k], a1), p10 = P(profile[k + 1], a0), p11 = P(profile[k + 1], a1);
            float am = 0.5f * (a0 + a1);
            // Outward: the profile's normal (perpendicular to the segment) turned to this angle.
            Vec2 seg = profile[k + 1] - profile[k];
            // For a profile going upward, (dy, -dx) points away from the axis: a wall step (0, 1)
            // gives (1, 0). In Cylinder the bottom step (r, 0) gives (0, -r), facing down, and the
            // top step (-r, 0) gives (0, r), facing up.
            Vec2 pn(seg.y, -seg.x);
            Vec3 out(pn.x * std::cos(am), pn.y, pn.x * std::sin(am));
            if (glm::length(out) < 1e-6f) out = Vec3(std::cos(am), 0.f, std::sin(am));
            Quad(*m, p00, p01, p11, p10, out, col);
        }
    }
    return Done(m);
}

}  // namespace

MeshPtr Box(Vec3 size, Color color) {
    auto m = std::make_shared<Mesh>();
    Vec3 h = size * 0.5f;
    Vec4 col = C(color);
    for (int axis = 0; axis < 3; ++axis)
        for (int s = -1; s <= 1; s += 2) {
            Vec3 n(0.f);
            n[axis] = float(s);
            // The other two axes in cyclic order: for axis 1, u is 2 and v is 0. The winding need
            // not match for both signs of s, since Quad turns the face toward n.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            auto P = [&](float a, float b) {
                Vec3 p;
                p[axis] = float(s) * h[axis];
                p[u] = a * h[u];
                p[v] = b * h[v];
                return p;
            };
            Quad(*m, P(-1, -1), P(1, -1), P(1, 1), P(-1, 1), n, col);
        }
    return Done(m);
}

MeshPtr Sphere(float r, int segments, int rings, Color color) {
    // With one ring the profile would hold just the two poles and enclose no volume.
    rings = std::max(2, rings);
    std::vector<Vec2> prof;
    for (int j = 0; j <= rings; ++j) {
        float t = -kPi / 2.f + kPi * float(j) / float(rings);
        prof.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return Lathe(prof, segments, C(color));
}

MeshPtr Capsule(float r, float height, int segments, int capRings, Color color) {
    capRings = std::max(1, capRings);
    // Half the length of the straight part. Radius 0.5 and height 2 give 0.5; a height below twice
    // the radius gives 0 and leaves a sphere. The two arcs then meet in equal points, and the
    // patches between them have no area and are dropped.
    float half = std::max(0.f, height * 0.5f - r);
    std::vector<Vec2> prof;
    for (int j = 0; j <= capRings; ++j) {
        float t = -kPi / 2.f + (kPi / 2.f) * float(j) / float(capRings);
        prof.push_back({r * std::cos(t), -half + r * std::sin(t)});
    }
    for (int j = 0; j <= capRings; ++j) {
        float t = (kPi / 2.f) * float(j) / float(capRings);
        prof.push_back({r * std::cos(t), half + r * std::sin(t)});
    }
    return Lathe(prof, segments, C(color));
}

MeshPtr Cylinder(float r, float height, int segments, Color color) {
    float h = height * 0.5f;
    // The profile goes out along the bottom disc, up the wall and back in along the top, so the
    // caps come from the same sweep.
    return Lathe({{0.f, -h}, {r, -h}, {r, h}, {0.f, h}}, segments, C(color));
}

MeshPtr Cone(float r, float height, int segments, Color color) {
    float h = height * 0.5f;
    return Lathe({{0.f, -h}, {r, -h}, {0.f, h}}, segments, C(color));
}

MeshPtr Torus(float R, float tr, int segments, int sides, Color color) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    sides = std::max(3, sides);
    Vec4 col = C(color);
    auto P = [&](int i, int j) {
        float a = 2.f * kPi * float(i) / float(segments), b = 2.f * kPi * float(j) / float(sides);
        float rr = R + tr * std::cos(b);
        return Vec3(rr * std::cos(a), tr * std::sin(b), rr * std::sin(a));
    };
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            float am = 2.f * kPi * (float(i) + 0.5f) / float(segments);
            // Centre of the tube at the middle of this segment. From there to the middle of the
            // patch is outward, also on the inner side of the ring, where outward faces the hole.
            Vec3 tube(R * std::cos(am), 0.f, R * std::sin(am));
            Vec3 a = P(i, j), b = P(i + 1, j), c = P(i + 1, j + 1), d = P(i, j + 1);
            Vec3 mid = (a + b + c + d) * 0.25f;
            Quad(*m, a, b, c, d, mid - tube, col);
        }
    return Done(m);
}

MeshPtr Plane(Vec2 size, int cx, int cz, Color color) {
    auto m = std::make_shared<Mesh>();
    // At least one cell each way, which also keeps the divisions in P away from zero.
    cx = std::max(1, cx);
    cz = std::max(1, cz);
    Vec4 col = C(color);
    for (int i = 0; i < cx; ++i)
        for (int j = 0; j < cz; ++j) {
            auto P = [&](int a, int b) {
                return Vec3(size.x * (float(a) / float(cx) - 0.5f), 0.f, size.y * (float(b) / float(cz) - 0.5f));
            };
            Quad(*m, P(i, j), P(i + 1, j), P(i + 1, j + 1), P(i, j + 1), kUp, col);
        }
    return Done(m);
}

MeshPtr Transformed(const Mesh& mesh, const Mat4& t) {
    auto m = std::make_shared<Mesh>();
    m->indices = mesh.indices;
    m->vertices.reserve(mesh.vertices.size());
    // The inverse transpose keeps normals perpendicular under uneven scale: scaling x by 2 turns
    // the direction (1, 1, 0) into (0.5, 1, 0) before normalising.
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(t)));
    for (auto v : mesh.vertices) {
        v.position = Vec3(t * Vec4(v.position, 1.f));
        Vec3 n = nm * v.normal;
        v.normal = glm::length(n) > 1e-9f ? glm::normalize(n) : v.normal;
        m->vertices.push_back(v);
    }
    // A mirroring transform turns the faces inside out: restore the winding.
    if (glm::determinant(glm::mat3(t)) < 0.f)
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3) std::swap(m->indices[i + 1], m->indices[i + 2]);
    return Done(m);
}

MeshPtr Merge(const std::vector<std::pair<MeshPtr, Mat4>>& parts) {
    auto m = std::make_shared<Mesh>();
    for (auto& [part, t] : parts) {
        if (!part) continue;
        auto p = Transformed(*part, t);
        // Indices of a part count from its own first vertex, so they are shifted by what is
        // already stored. After one Box of 24 vertices, index 0 of the next part becomes 24. Null
        // parts are skipped.
        uint32_t base = uint32_t(m->vertices.size());
        m->vertices.insert(m->vertices.end(), p->vertices.begin(), p->vertices.end());
        for (auto i : p->indices) m->indices.push_back(base + i);
    }
    return Done(m);
}

// Everyone holding this pointer sees the new colours. MarkChanged raises the version, which makes
// Renderer upload the vertices again.
MeshPtr Tint(MeshPtr mesh, Color tint) {
    for (auto& v : mesh->vertices) v.color *= C(tint);
    mesh->MarkChanged();
    return mesh;
}

MeshPtr Paint(MeshPtr mesh, Color color) {
    for (auto& v : mesh->vertices) v.color = C(color);
    mesh->MarkChanged();
    return mesh;
}

Mat4 Place(Vec3 position, Vec3 euler, Vec3 scale) {
    // Read from right to left: scale first, then rotate, then move, so the position is not
    // affected by the other two.
    return glm::translate(Mat4(1.f), position) * glm::toMat4(Euler(euler)) * glm::scale(Mat4(1.f), scale);
}

}  // namespace meshes
}  // namespace engine
