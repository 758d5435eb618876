#include "game/foundation/boot.h"

#include "game/foundation/kerno.h"
#include "game/foundation/loading.h"
#include "game/foundation/pools.h"

void BootGame(engine::Scene& scene, const std::filesystem::path& dataDir) {
    (void)dataDir;
    Kerno::ActiveScene() = &scene;

    engine::SceneDef loadingScene{"Loading", {[](engine::Scene& s) {
        engine::Node* ui = s.CreateNode("LoadingCanvas");
        auto* loading = ui->AddComponent<Loading>();
        loading->loadSceneSlider = s.CreateNode("LoadSceneSlider", ui)->AddComponent<engine::ui::Slider>();
        loading->txtLoadScene = s.CreateNode("TxtLoadScene", ui)->AddComponent<engine::ui::Text>();
    }}};
    scene.RegisterScene(kSceneLoading, std::move(loadingScene));

    // The main scene: pools first, so nothing spawns before they exist.
    engine::SceneDef mainScene{"Main", {
        [](engine::Scene& s) {
            engine::Node* pools = s.CreateNode("Pools");
            s.CreateNode("PoolMap", pools)->AddComponent<PoolMap>();
            s.CreateNode("PoolEnemyMonster", pools)->AddComponent<PoolEnemyMonster>();
            s.CreateNode("PoolPlayerMonster", pools)->AddComponent<PoolPlayerMonster>();
            s.CreateNode("PoolMonsterBall", pools)->AddComponent<PoolMonsterBall>();
            s.CreateNode("PoolVFX", pools)->AddComponent<PoolVFX>();
        },
    }};
    scene.RegisterScene(kSceneMain, std::move(mainScene));
    scene.LoadScene(kSceneLoading);
}
