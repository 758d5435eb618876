/*
 * Turns JSON values into colours and vectors for building the world, and creates and tints the
 * meshes shown there. The value readers check type and length before converting and throw a
 * ContentError with the file and path on bad input. The field readers look the field up first,
 * extend the path with its name and hand the value on to them.
 */
#include "game/scene/world_json.h"

#include <cstdio>

namespace scene::wj {

using content::ContentError;
using content::Where;


engine::Color ColorOf(const nlohmann::json& v, const Where& at) {
    if (!v.is_string()) throw ContentError(at.file, at.path, "must be a colour \"#rrggbb\"");
    std::string s = v.get<std::string>();
    if (s.size() != 7 && s.size() != 9) throw ContentError(at.file, at.path, "must be a colour \"#rrggbb\"");
    if (s[0] != '#') throw ContentError(at.file, at.path, "must be a colour \"#rrggbb\"");
    unsigned c[4] = {0, 0, 0, 255};
    // Each step reads two hex digits into one channel: "#ff8000" gives 255, 128 and 0 at i = 0, 2
    // and 4, and alpha stays at 255. Nine characters add a step at i = 6 for alpha.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        char buf[3] = {s[i + 1], s[i + 2], 0};
        char* end = nullptr;
        unsigned long x = std::strtoul(buf, &end, 16);
        // strtoul stops at a character that is no hex digit, so a pair such as "1g" leaves `end`
        // short of the second character.
        if (end != buf + 2) throw ContentError(at.file, at.path, "must be a colour \"#rrggbb\"");
        c[i / 2] = unsigned(x);
    }
    return engine::Color(c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, c[3] / 255.f);
}

engine::Color RequireColor(const nlohmann::json& obj, const char* field, const Where& at) {
    if (!obj.is_object() || !obj.contains(field)) throw ContentError(at.file, (at / field).path, "is missing");
    return ColorOf(obj.at(field), at / field);
}

engine::Color OptionalColor(const nlohmann::json& obj, const char* field, const Where& at, engine::Color fallback) {
    // The fallback covers an absent field only; one that is present but malformed, null included,
    // still throws.
    if (!obj.is_object() || !obj.contains(field)) return fallback;
    return ColorOf(obj.at(field), at / field);
}

// `out` must have room for n floats. The length is checked before any element is read.
static void Numbers(const nlohmann::json& v, const Where& at, size_t n, float* out) {
    if (!v.is_array() || v.size() != n)
        throw ContentError(at.file, at.path, "must be a list of " + std::to_string(n) + " numbers");
    for (size_t i = 0; i < n; ++i) {
        if (!content::NumberAs(v[i], out[i]))
            throw ContentError(at.file, at.path, "must be a list of " + std::to_string(n) + " numbers in range");
    }
}

engine::Vec3 Vec3Of(const nlohmann::json& v, const Where& at) {
    float f[3];
    Numbers(v, at, 3, f);
    return engine::Vec3(f[0], f[1], f[2]);
}

engine::Vec2 Vec2Of(const nlohmann::json& v, const Where& at) {
    float f[2];
    Numbers(v, at, 2, f);
    return engine::Vec2(f[0], f[1]);
}

engine::Vec3 RequireVec3(const nlohmann::json& obj, const char* field, const Where& at) {
    if (!obj.is_object() || !obj.contains(field)) throw ContentError(at.file, (at / field).path, "is missing");
    return Vec3Of(obj.at(field), at / field);
}

engine::Vec2 RequireVec2(const nlohmann::json& obj, const char* field, const Where& at) {
    if (!obj.is_object() || !obj.contains(field)) throw ContentError(at.file, (at / field).path, "is missing");
    return Vec2Of(obj.at(field), at / field);
}

engine::MeshRenderer* AddMesh(engine::Node* parent, const std::string& name, engine::MeshPtr mesh, engine::Vec3 pos,
                              engine::Vec3 euler) {
    engine::Node* n = parent->scene()->CreateNode(name, parent);
    // Position and angles are local, so the new node is placed relative to `parent`.
    n->SetLocalPosition(pos);
    n->SetLocalEulerAngles(euler);
    auto* mr = n->AddComponent<engine::MeshRenderer>();
    mr->mesh = std::move(mesh);
    return mr;
}

// Recolours the given mesh in place and returns the same pointer. A vertex shared by several
// triangles is scaled once for each of them, so flat facets need vertices of their own.
engine::MeshPtr Facets(engine::MeshPtr mesh, float amount, uint32_t seed) {
    // An xorshift state of 0 stays 0, so the added 1 gives seed 0 a usable start.
    uint32_t h = seed * 2654435761u + 1u;
    auto& v = mesh->vertices;
    auto& idx = mesh->indices;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        // The factor lies in 1 - amount to 1 + amount: with amount 0.1, a remainder of 0 gives 0.9
        // and 999 gives 1.1.
        float k = 1.f + amount * ((float(h % 1000) / 999.f) * 2.f - 1.f);
        for (size_t j = 0; j < 3; ++j) {
            auto& c = v[idx[t + j]].color;
            // Clamping keeps a brightened colour within 0..1; alpha is carried over unscaled.
            c = engine::Vec4(glm::clamp(engine::Vec3(c) * k, 0.f, 1.f), c.w);
        }
    }
    mesh->MarkChanged();
    return mesh;
}

}  // namespace scene::wj
