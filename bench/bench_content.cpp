#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene.h"
#include "engine/platform/engine_systems.h"
#include "engine/store/preference_store.h"
#include "game/scene/main_scene.h"
#include "game/services/send_event_manager.h"

// Start-up content: every file read and every template and sound made, then the main scene's
// prototypes built (headless).
static void BM_LoadContent(benchmark::State& state) {
    engine::log::SetConsoleLevel(engine::log::Level::Error);
    for (auto _ : state) {
        auto content = scene::LoadContent(engine::ContentDir());
        scene::GameRuntime rt;
        rt.content = content;
        engine::Scene s(1);
        engine::EnsureEngineSystems(s);
        auto def = scene::MainSceneDef(rt);
        // The prototype steps (the managers need a data folder; they are not content).
        for (size_t i = 0; i + 1 < def.steps.size(); ++i) def.steps[i](s);
        benchmark::DoNotOptimize(content.get());
    }
}
BENCHMARK(BM_LoadContent)->Unit(benchmark::kMillisecond)->Iterations(5);
