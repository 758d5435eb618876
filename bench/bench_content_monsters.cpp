// Building every monster prototype from the catalogue, headless: parse, models, templates.
#include <benchmark/benchmark.h>

#include "engine/core/paths.h"
#include "engine/core/scene.h"
#include "game/scene/monster_builder.h"

static void BM_BuildMonsterTemplates(benchmark::State& state) {
    const auto path = engine::ContentDir() / "catalogue.json";
    for (auto _ : state) {
        // A new scene and a new parse each pass keep prototypes of earlier passes from piling up;
        // making and destroying both falls inside the timed loop.
        engine::Scene scene(1);
        auto lib = MonsterLibrary::Load(path);
        auto protos = BuildMonsterPrototypes(scene, *lib);
        benchmark::DoNotOptimize(protos.data());
    }
}
BENCHMARK(BM_BuildMonsterTemplates)->Unit(benchmark::kMillisecond);
