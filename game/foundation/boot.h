#pragma once
#include <filesystem>

#include "engine/core/scene.h"

// Scene indices: the loading scene and the main scene.
inline constexpr int kSceneLoading = 0;
inline constexpr int kSceneMain = 1;

// Registers the game's scenes and loads the loading scene, which then loads the main scene.
void BootGame(engine::Scene& scene, const std::filesystem::path& dataDir);
