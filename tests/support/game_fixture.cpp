/*
 * Sets up a playable main scene for a test. Each constructor picks a data folder and a preference
 * store, then calls Build, which installs the process-wide state before it registers and loads the
 * scene. The preference instance is one of those globals, so the fixture built last has its store
 * in force.
 */
#include "tests/support/game_fixture.h"

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/core/paths.h"
#include "engine/platform/engine_systems.h"
#include "engine/platform/screen.h"
#include "engine/store/preference_store.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/scene/main_scene.h"
#include "game/services/send_event_manager.h"

namespace testing_support {

static std::shared_ptr<scene::GameContent> SharedContent() {
    // Loaded once per process and shared by every fixture, so a change made to it in one test
    // would reach the next.
    static std::shared_ptr<scene::GameContent> c = scene::LoadContent(engine::ContentDir());
    return c;
}

GameFixture::GameFixture(uint64_t seed) : ts_(seed) {
    rt_ = std::make_unique<scene::GameRuntime>();
    static int n = 0;
    rt_->dataDir = std::filesystem::path(testing::TempDir()) / ("game-fixture-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    ownedDir_.path = rt_->dataDir;
    std::filesystem::remove_all(rt_->dataDir);
    std::filesystem::create_directories(rt_->dataDir);
    rt_->prefs = engine::PreferenceStore::Open(":memory:");
    Build();
}

GameFixture::GameFixture(uint64_t seed, const std::filesystem::path& dir) : ts_(seed) {
    rt_ = std::make_unique<scene::GameRuntime>();
    rt_->dataDir = dir;
    std::filesystem::create_directories(dir);
    rt_->prefs = engine::PreferenceStore::Open((dir / "preferences.sqlite").string());
    Build();
}

void GameFixture::Build() {
    engine::EnsureEngineSystems(ts_.scene());
    auto& screen = engine::Screen::Of(ts_.scene());
    screen.width = 720;
    screen.height = 1280;
    game::StaticString::Init(rt_->dataDir);
    rt_->content = SharedContent();
    engine::PreferenceStore::SetInstance(rt_->prefs.get());
    rt_->analytics = std::make_unique<AnalyticsSink>(rt_->dataDir / "analytics.jsonl");
    ts_->RegisterScene(1, scene::MainSceneDef(*rt_));
    ts_->LoadScene(1);
    gc_ = GameController::ins;
}

// The path stays empty when the caller supplied the folder, which is then kept. The error code
// overload stops a failed removal from throwing out of a destructor.
GameFixture::OwnedDir::~OwnedDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

GameFixture::~GameFixture() {
    // Runs before rt_ frees the store, so the global is not left dangling; a store installed later
    // by another fixture stays.
    if (engine::PreferenceStore::Instance() == rt_->prefs.get()) engine::PreferenceStore::SetInstance(nullptr);
}

void GameFixture::SetInt(const std::string& key, int value) { rt_->prefs->SetInt(key, value); }
int GameFixture::GetInt(const std::string& key) { return rt_->prefs->GetInt(key); }

void GameFixture::UseLevelScript(const std::string& csv) {
    script_ = std::make_unique<game::TextTable>(csv);
    gc_->txtLevelScript = script_.get();
}

// Row 0 is the header, so rows = 4 writes levels 1 to 3. Replacement text starts after the level
// number, and a row outside that range is ignored.
std::string GameFixture::ScriptWith(int rows, const std::vector<std::pair<int, std::string>>& replaced) {
    std::ostringstream out;
    out << "level,kind1,kind2,kind3,kind4,kind5,kind6,kind7,kind8,kind9,kind10,kind11,kind12,evolved,type";
    for (int r = 1; r < rows; ++r) {
        out << "\n";
        bool done = false;
        for (auto& [row, text] : replaced)
            if (row == r) {
                out << r << "," << text;
                done = true;
            }
        if (!done) out << r << ",1,,,,,,,,,,,,0,0";
    }
    return out.str();
}

}  // namespace testing_support
