/*
 * Starts the game: opens the player's data, obtains the content, and registers and starts the
 * scenes. Content is either read on the spot or taken as a future whose read is already running.
 * The runtime object owns what is opened here, including the folder lock and the preference store,
 * so it has to live as long as the game runs. The save bounds derive from the content and are set
 * through one callback, whichever way the content arrives.
 */
#include "game/scene/boot.h"

#include "engine/core/paths.h"
#include "engine/platform/engine_systems.h"
#include "engine/core/log.h"
#include "engine/store/folder_lock.h"
#include "engine/store/preference_store.h"
#include "game/data/data_dir.h"
#include "game/data/game_data.h"
#include "game/data/save_system.h"
#include "game/data/static_string.h"
#include "game/foundation/kerno.h"
#include "engine/ui/builder.h"
#include "engine/ui/rect_transform.h"
#include "game/foundation/loading.h"
#include "game/scene/content_error.h"
#include "game/scene/main_scene.h"
#include "game/services/send_event_manager.h"
#include "game/ui/layout_helpers.h"

game::SaveBounds SaveBoundsOf(const scene::GameContent& c) {
    game::SaveBounds b;
    b.barSlots = size_t(c.bar.maxSlots);
    // Without a monster table the bound is 0 species.
    b.species = c.monsters ? c.monsters->species().size() : 0;
    b.gloves = c.gloves.looks.size();
    b.collectionRewards = game::GameData::kCollectionRewardCount;
    // One row is left out of the count, so 101 rows give 100 records. The clamp comes before the
    // cast, because -1 from an empty table would become a huge size_t.
    b.arenaRecords = size_t(std::max(c.arenaTop100.RowCount() - 1, 0));
    return b;
}

std::shared_future<std::shared_ptr<scene::GameContent>> StartContentRead() {
    // An exception in the read is kept in the future and thrown at `get()`. Dropping the last copy
    // of the future waits for the read to finish.
    return std::async(std::launch::async, [] { return scene::LoadContent(engine::ContentDir()); }).share();
}

std::unique_ptr<scene::GameRuntime> BootGame(engine::Scene& scene, const std::filesystem::path& dataDir,
                                             std::string& error,
                                             std::shared_future<std::shared_ptr<scene::GameContent>> contentRead) {
    Kerno::ActiveScene() = &scene;
    engine::EnsureEngineSystems(scene);
    auto rt = std::make_unique<scene::GameRuntime>();
    rt->dataDir = dataDir;
    // Set before either path below, so it is there for content read now and for content that
    // arrives later.
    rt->whenContentReady = [](scene::GameContent& c) { game::SaveSystem::SetBounds(SaveBoundsOf(c)); };
    if (contentRead.valid()) {
        rt->contentJob = std::move(contentRead);
    } else {
        try {
            rt->content = scene::LoadContent(engine::ContentDir());
        } catch (const content::ContentError& e) {
            error = e.what();
            return nullptr;
        }
    }
    engine::FolderLock::Outcome lock;
    rt->folderLock = engine::FolderLock::Acquire(dataDir, lock, error);
    // `error` was already handed to Acquire, so nothing is added before giving up.
    if (engine::FolderLock::Refuses(lock)) return nullptr;
    if (!rt->folderLock) {
        // No lock file (a full disk, say): play on; the store reports what cannot be saved.
        engine::log::Warn("Playing without the data folder's lock: {}", error);
        // A non-empty `error` would look like a failed start to a caller who reads it.
        error.clear();
    }
    game::StaticString::Init(dataDir);
    if (rt->content) rt->whenContentReady(*rt->content);
    rt->prefs = engine::PreferenceStore::Open(game::PreferencePath(dataDir).string());
    if (!rt->prefs) {
        error = "cannot open the preference store in " + dataDir.string();
        return nullptr;
    }
    // The global instance is a plain pointer into the runtime, so it is valid only while `rt`
    // lives.
    engine::PreferenceStore::SetInstance(rt->prefs.get());
    rt->analytics = std::make_unique<AnalyticsSink>(dataDir / "analytics.jsonl");

    // The builder captures nothing from BootGame, so it can run after this function has returned.
    engine::SceneDef loadingScene{"Loading", {[](engine::Scene& s) {
        namespace ui = engine::ui;
        ui::Canvas* canvas = CreateScaledCanvas(s, "LoadingCanvas");
        engine::Node* root = canvas->node();
        ui::Image* bg = ui::CreateImage(root, "Background", {0.f, 0.f}, {720.f, 1280.f}, engine::Color::FromHex(0x2f6fd6));
        // Stretches past the 720 by 1280 layout so that other window shapes show no bare edges.
        bg->node()->GetComponent<ui::RectTransform>()->Stretch();
        ui::CreateText(root, "Title", "Velmora", {0.f, 200.f}, {640.f, 140.f}, 96.f, engine::Color(1, 1, 1, 1))->bold = true;
        auto* loading = root->AddComponent<Loading>();
        loading->loadSceneSlider = ui::CreateSlider(root, "LoadSceneSlider", {0.f, -300.f}, {520.f, 36.f}, false);
        loading->txtLoadScene = ui::CreateText(root, "TxtLoadScene", "0.00%", {0.f, -360.f}, {400.f, 60.f}, 36.f,
                                               engine::Color(1, 1, 1, 1));
    }}};
    scene.RegisterScene(kSceneLoading, std::move(loadingScene));
    // Both scenes are registered before the first is loaded, because the loading scene goes on to
    // the main one by its index.
    scene.RegisterScene(kSceneMain, scene::MainSceneDef(*rt));
    scene.LoadScene(kSceneLoading);
    return rt;
}
