#pragma once
// The game's content and the main scene built from it: the managers' nodes, the prototypes of
// every template, the avatar, lights and skies, with every configured field filled.
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>

#include "engine/core/scene.h"
#include "engine/store/folder_lock.h"
#include "game/data/text_table.h"
#include "game/scene/ball_builder.h"
#include "game/scene/boss_builder.h"
#include "game/scene/hand_builder.h"
#include "game/scene/map_builder.h"
#include "game/scene/monster_bar_builder.h"
#include "game/scene/monster_builder.h"
#include "game/scene/services_builder.h"
#include "game/scene/sound_builder.h"

namespace engine {
class PreferenceStore;
}
class AnalyticsSink;

namespace scene {

struct GameContent {
    std::shared_ptr<MonsterLibrary> monsters;
    game::TextTable levelScript;
    game::TextTable arenaTop100;
    MapSet maps;
    BallContent balls;
    BossSet bosses;
    GloveSet gloves;
    SoundBank sounds;
    MonsterBarConfig bar;
    ServicesConfig services;
    std::vector<std::string> arenaNames;  // as many as StaticString::arenaName holds
    std::filesystem::path avatarFile;
    std::filesystem::path environmentFile;
};

// The arena's display names from `file`: one a line, each ending in a line feed, UTF-8 without
// control characters or commas, 1 to 32 bytes, exactly as many as the game's table holds.
std::vector<std::string> LoadArenaNames(const std::filesystem::path& file);

// How much of the content is made while it is read: everything (the desktop reads it on a
// worker), or what the first screens need, with the monsters' meshes and the sounds' samples
// queued for spare time (engine::spare) and made at once by whatever needs one first.
enum class ContentPrep { Now, Later };

// Reads every content file under `dir`. A missing or malformed file or field throws
// content::ContentError naming the file and the field.
std::shared_ptr<GameContent> LoadContent(const std::filesystem::path& dir, ContentPrep prep = ContentPrep::Now);

// What the running game keeps beside the scene: the content, the store, the analytics sink.
struct GameRuntime {
    std::filesystem::path dataDir;
    std::unique_ptr<engine::FolderLock> folderLock;  // first in, last out: held while anything writes
    std::shared_ptr<GameContent> content;
    // Content still being read on a worker (start-up reads it while the window opens and the
    // loading screen waits): AwaitContent, called by the main scene's first step, takes it in,
    // then runs whenContentReady. A broken file throws content::ContentError from there.
    std::shared_future<std::shared_ptr<GameContent>> contentJob;
    std::function<void(GameContent&)> whenContentReady;
    void AwaitContent();
    std::unique_ptr<engine::PreferenceStore> prefs;
    std::unique_ptr<AnalyticsSink> analytics;
    // Shows the debug tools (the home screen's "+ALL", the shop's level jump); read when the
    // main scene is built.
    bool debugTools = false;
    // The game's clock (days, hours) when set; a recorded session's own, so a replay meets the
    // same day. Read when the main scene is built.
    std::function<std::chrono::system_clock::time_point()> clock;
    ~GameRuntime();
};

// The build steps of the main scene (one step per frame while loading).
engine::SceneDef MainSceneDef(GameRuntime& runtime);

}  // namespace scene
