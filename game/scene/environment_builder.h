#pragma once
#include <memory>
// Lights, skies, the sea and the white health-bar picture, from content/environment.json.
#include <filesystem>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/components.h"
#include "engine/ui/sprite.h"

struct ScreenMaterial;

namespace scene {

struct EnvironmentObjects {
    engine::Light* mainLight = nullptr;
    engine::Light* fillLight = nullptr;
    engine::Node* sea = nullptr;
    std::vector<engine::SkyPtr> skyDay, skyNight;
    engine::ui::SpritePtr whiteHealthBar;  // registered under its name
    std::shared_ptr<ScreenMaterial> mask;   // the camera's full-screen pass (no tint or rim when absent)
};

// Builds the lights and the sea under `parent` and sets the scene's ambient light, fog and a
// first day sky. A bad field is a content::ContentError naming it.
EnvironmentObjects BuildEnvironment(engine::Scene& s, engine::Node* parent, const std::filesystem::path& file);

}  // namespace scene
