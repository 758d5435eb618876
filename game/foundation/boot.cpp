/*
 * Prepares a scene to run the game and returns the runtime that holds its content, preferences and
 * analytics sink. Content loads first, then save paths and preferences are set up from the data
 * folder, and last both scenes are registered and the loading scene starts. A content or
 * preference failure returns null with the reason in `error`, before any scene is registered.
 */
#include "game/foundation/boot.h"

#include "engine/core/paths.h"
#include "engine/platform/engine_systems.h"
#include "engine/store/preference_store.h"
#include "game/data/data_dir.h"
#include "game/data/static_string.h"
#include "game/foundation/kerno.h"
#include "game/foundation/loading.h"
#include "game/scene/content_error.h"
#include "game/scene/main_scene.h"
#include "game/services/send_event_manager.h"

std::unique_ptr<scene::GameRuntime> BootGame(engine::Scene& scene, const std::filesystem::path& dataDir,
                                             std::string& error) {
    Kerno::ActiveScene() = &scene;
    engine::EnsureEngineSystems(scene);
    auto rt = std::make_unique<scene::GameRuntime>();
    rt->dataDir = dataDir;
    try {
        rt->content = scene::LoadContent(engine::ContentDir());
    } catch (const content::ContentError& e) {
        // Only a ContentError becomes a null result; any other exception leaves the function.
        error = e.what();
        return nullptr;
    }
    game::StaticString::Init(dataDir);
    rt->prefs = engine::PreferenceStore::Open(game::PreferencePath(dataDir).string());
    if (!rt->prefs) {
        error = "cannot open the preference store in " + dataDir.string();
        return nullptr;
    }
    // The shared instance is a raw pointer into `rt`, so the returned runtime has to outlive its
    // users, GameController::data() among them.
    engine::PreferenceStore::SetInstance(rt->prefs.get());
    rt->analytics = std::make_unique<AnalyticsSink>(dataDir / "analytics.jsonl");

    engine::SceneDef loadingScene{"Loading", {[](engine::Scene& s) {
        engine::Node* ui = s.CreateNode("LoadingCanvas");
        auto* loading = ui->AddComponent<Loading>();
        loading->loadSceneSlider = s.CreateNode("LoadSceneSlider", ui)->AddComponent<engine::ui::Slider>();
        loading->txtLoadScene = s.CreateNode("TxtLoadScene", ui)->AddComponent<engine::ui::Text>();
    }}};
    scene.RegisterScene(kSceneLoading, std::move(loadingScene));
    scene.RegisterScene(kSceneMain, scene::MainSceneDef(*rt));
    scene.LoadScene(kSceneLoading);
    return rt;
}
