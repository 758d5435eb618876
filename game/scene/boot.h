#pragma once
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "engine/core/scene.h"
#include "game/data/save_game.h"

namespace scene {
struct GameContent;
struct GameRuntime;
}

// Scene indices: the loading scene and the main scene.
inline constexpr int kSceneLoading = 0;
inline constexpr int kSceneMain = 1;

// The most the game writes into each save file, from the content it plays.
game::SaveBounds SaveBoundsOf(const scene::GameContent& content);

// Opens the player's data in `dataDir`, reads the content, registers the game's scenes and
// loads the loading scene, which then loads the main scene. On a content or data error returns
// null with one line in `error` naming what is wrong.
// With `content` (a read already under way, see StartContentRead) the game does not wait for
// it here but when the main scene starts to build, and a broken file throws
// content::ContentError out of that frame's Step instead.
std::unique_ptr<scene::GameRuntime> BootGame(engine::Scene& scene, const std::filesystem::path& dataDir,
                                             std::string& error,
                                             std::shared_future<std::shared_ptr<scene::GameContent>> content = {});

// Starts reading the content folder on a worker thread: the files become data only, nothing
// that happens in play depends on when the read ends.
std::shared_future<std::shared_ptr<scene::GameContent>> StartContentRead();
