#pragma once
// Small readers shared by the world builders: colours as "#rrggbb", vectors as number lists,
// and a helper that hangs a mesh on a new node.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/render/components.h"
#include "game/scene/content_error.h"

namespace scene::wj {

// "#rrggbb" (or "#rrggbbaa").
engine::Color ColorOf(const nlohmann::json& v, const content::Where& at);
engine::Color RequireColor(const nlohmann::json& obj, const char* field, const content::Where& at);
engine::Color OptionalColor(const nlohmann::json& obj, const char* field, const content::Where& at, engine::Color fallback);
// A list of exactly n numbers (n = 2 or 3).
engine::Vec3 Vec3Of(const nlohmann::json& v, const content::Where& at);
engine::Vec2 Vec2Of(const nlohmann::json& v, const content::Where& at);
engine::Vec3 RequireVec3(const nlohmann::json& obj, const char* field, const content::Where& at);
engine::Vec2 RequireVec2(const nlohmann::json& obj, const char* field, const content::Where& at);

// A child node named `name` at `pos` showing `mesh`.
engine::MeshRenderer* AddMesh(engine::Node* parent, const std::string& name, engine::MeshPtr mesh,
                              engine::Vec3 pos = engine::Vec3(0.f), engine::Vec3 euler = engine::Vec3(0.f));

// The meshes of one template, made by its first build and shared by every later one (the
// prototype and every instance draw the same meshes). A template's builds ask for their meshes
// in the same order, so the n-th mesh a build asks for is the n-th one made. Call Restart() at
// the start of each build.
struct MeshCache {
    std::vector<engine::MeshPtr> made;
    size_t next = 0;
    void Restart() { next = 0; }
    template <typename Make> engine::MeshPtr Get(Make&& make) {
        if (next == made.size()) made.push_back(make());
        return made[next++];
    }
};

// Facet colours varied a little per triangle (a hand-painted low-poly look); deterministic.
engine::MeshPtr Facets(engine::MeshPtr mesh, float amount, uint32_t seed);

}  // namespace scene::wj
