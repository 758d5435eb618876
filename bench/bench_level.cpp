#include <unistd.h>
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene.h"
#include "engine/platform/engine_systems.h"
#include "engine/store/preference_store.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/autoplay/autoplay.h"
#include "game/scene/main_scene.h"
#include "game/services/send_event_manager.h"
#include "game/data/data_dir.h"
#include "game/ui/s_arena.h"
#include "game/ui/ui_manager.h"

namespace {

// The real main scene on the real content, on a normal level, headless.
struct BenchGame {
    engine::Scene scene{1};
    scene::GameRuntime rt;
    GameController* gc = nullptr;
    BenchGame() {
        engine::log::SetConsoleLevel(engine::log::Level::Error);
        engine::EnsureEngineSystems(scene);
        rt.dataDir = std::filesystem::temp_directory_path() / ("velmora-bench-data-" + std::to_string(::getpid()));
        std::filesystem::remove_all(rt.dataDir);
        std::filesystem::create_directories(rt.dataDir);
        game::StaticString::Init(rt.dataDir);
        rt.content = Content();
        rt.prefs = engine::PreferenceStore::Open(":memory:");
        engine::PreferenceStore::SetInstance(rt.prefs.get());
        rt.analytics = std::make_unique<AnalyticsSink>(rt.dataDir / "analytics.jsonl");
        scene.RegisterScene(1, scene::MainSceneDef(rt));
        scene.LoadScene(1);
        gc = GameController::ins;
        rt.prefs->SetInt(game::StaticString::checkFirstTimePlay, 0);
        rt.prefs->SetInt(game::StaticString::saveLevel, 1);
        scene.Step(1.f / 60.f);
    }
    static std::shared_ptr<scene::GameContent> Content() {
        static auto c = scene::LoadContent(engine::ContentDir());
        return c;
    }
};

}  // namespace

// A level put on screen: the old wave cleared, a map from the pool, the rescan, a new wave.
static void BM_LevelLoad(benchmark::State& state) {
    BenchGame g;
    for (auto _ : state) {
        g.gc->ResetMonsterBallBoss(true);
        g.gc->listEnemyMonster.clear();
        g.gc->LoadLevel();
        state.PauseTiming();
        for (int i = 0; i < 10; ++i) g.scene.Step(1.f / 60.f);  // let the old wave finish leaving
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond);

// One frame of three wild monsters walking at the avatar, physics and crowd included.
static void BM_FrameWave(benchmark::State& state) {
    BenchGame g;
    auto freshWave = [&] {
        g.gc->ResetMonsterBallBoss(true);
        for (int i = 0; i < 10; ++i) g.scene.Step(1.f / 60.f);
        g.gc->isLosing = false;
        g.gc->SpawnWave(3, 0, {5});
        g.gc->isPlaying = true;
        for (int i = 0; i < 5; ++i) g.scene.Step(1.f / 60.f);
    };
    freshWave();
    int frames = 0;
    double walking = 0;
    for (auto _ : state) {
        g.scene.Step(1.f / 60.f);
        walking += g.gc->isPlaying ? 1 : 0;
        if (++frames % 180 == 0) {  // three seconds: a new wave before anyone reaches the avatar
            state.PauseTiming();
            freshWave();
            state.ResumeTiming();
        }
    }
    state.counters["wild"] = double(g.gc->listEnemyMonster.size());
    state.counters["playing"] = walking / double(frames);
}
BENCHMARK(BM_FrameWave)->Unit(benchmark::kMicrosecond);

// One frame of a fight: 3 wild and 5 player-side monsters, projectiles and balls in flight,
// physics and crowd included.
static void BM_FrameFight(benchmark::State& state) {
    BenchGame g;
    auto* gc = g.gc;
    auto freshFight = [&] {
        gc->isPlaying = false;
        gc->ResetMonsterBallBoss(true);
        for (int i = 0; i < 10; ++i) g.scene.Step(1.f / 60.f);
        gc->isLosing = false;
        gc->SpawnWave(3, 1, {5, 7});
        for (int i = 0; i < 5 && i < int(gc->currentMap->playerMonsterPos.size()); ++i)
            gc->SpawnMonsterBuff(gc->FindMonster(3 + i), gc->currentMap->playerMonsterPos[size_t(i)]->position(), engine::Identity());
        gc->isPlaying = true;
        for (int i = 0; i < 30; ++i) g.scene.Step(1.f / 60.f);
    };
    freshFight();
    int frames = 0;
    double monsters = 0;
    for (auto _ : state) {
        g.scene.Step(1.f / 60.f);
        monsters += double(gc->listEnemyMonster.size() + gc->listPlayerMonster.size());
        if (++frames % 120 == 0) {  // two seconds of fighting, then the same fight again
            state.PauseTiming();
            freshFight();
            state.ResumeTiming();
        }
    }
    state.counters["monsters"] = monsters / double(frames);
}
BENCHMARK(BM_FrameFight)->Unit(benchmark::kMicrosecond);

// Ten levels of the main line played by the built-in player, headless, from a fresh install.
static void BM_Autoplay10(benchmark::State& state) {
    for (auto _ : state) {
        BenchGame g;
        g.rt.prefs->SetInt(game::StaticString::checkFirstTimePlay, 1);
        std::FILE* sink = std::fopen("/dev/null", "w");
        auto r = autoplay::Run(g.scene, 10, [&] { g.scene.Step(1.f / 60.f); }, sink ? sink : stdout);
        if (sink) std::fclose(sink);
        state.counters["won"] = r.won;
        state.counters["game_s"] = g.scene.time.time;
    }
}
BENCHMARK(BM_Autoplay10)->Unit(benchmark::kMillisecond)->Iterations(3);

// The arena lobby shown again: the player's card and its 100 rows refilled from the arena save
// file, pictures included (the rows were made by the first show).
static void BM_ArenaLobbyShow(benchmark::State& state) {
    BenchGame g;
    auto& p = *g.rt.prefs;
    p.SetString(game::StaticString::saveLastRefreshRank, game::EncodeDateTimeText(std::chrono::system_clock::now()));
    p.SetInt(game::StaticString::saveArenaRank, 40);
    auto first = g.gc->LoadDataRank(1);
    g.gc->SaveDataRankArena(1, first.avatarArena, first.nameArena.value_or(""), first.monster1Arena, first.monster2Arena,
                            first.monster3Arena, first.monster4Arena, first.monster5Arena, first.pointArena);
    UIManager::ins->ShowScreen(ScreenX::SArena);
    g.scene.Step(1.f / 60.f);
    auto* lobby = UIManager::ins->sArena;
    for (auto _ : state) {
        lobby->Show(false);
        lobby->Show(true);
    }
    state.counters["rows"] = double(dynamic_cast<SArena*>(lobby)->allArenaPlayerInfor.size());
}
BENCHMARK(BM_ArenaLobbyShow)->Unit(benchmark::kMillisecond);
