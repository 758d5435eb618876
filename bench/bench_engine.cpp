/*
 * Times the steady cost of one scene step: the scene is built and stepped twice outside the timed
 * loop, and its tweens and waits are long, so the load stays much the same.
 */
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/tween/tween.h"

namespace {

struct Spinner : engine::Component {
    void Update() override { node()->SetLocalRotation(node()->localRotation() * engine::Euler(0, 1, 0)); }
};

struct Sleeper : engine::Component {
    engine::Routine Sleep() {
        for (;;) co_await engine::WaitSeconds(1000.f);
    }
    void Start() override { StartRoutine(Sleep()); }
};

}  // namespace

// One frame of a scene with 1,000 nodes, 200 running tweens and 200 waiting routines.
static void BM_EngineFrame(benchmark::State& state) {
    engine::log::SetConsoleLevel(engine::log::Level::Error);
    engine::Scene scene(1);
    std::vector<engine::Node*> nodes;
    for (int i = 0; i < 1000; ++i) {
        // Each tenth node is a root and the nine after it are its children: for i = 57, 57 / 10 *
        // 10 = 50, so the parent is nodes[50].
        engine::Node* parent = i % 10 == 0 || nodes.empty() ? nullptr : nodes[size_t(i / 10 * 10)];
        engine::Node* n = scene.CreateNode("n" + std::to_string(i), parent);
        if (i % 5 == 0) n->AddComponent<Spinner>();
        if (i < 200) n->AddComponent<Sleeper>();
        nodes.push_back(n);
    }
    // i * 5 picks nodes 0 to 995, the same ones that carry a Spinner.
    for (int i = 0; i < 200; ++i) {
        scene.tweens().Move(nodes[size_t(i * 5)], engine::Vec3(float(i), 1, 2), 1e6f)->SetEase(engine::Ease::InOutSine);
    }
    scene.Step(1.f / 60.f);
    scene.Step(1.f / 60.f);
    for (auto _ : state) scene.Step(1.f / 60.f);
    state.counters["tweens"] = double(scene.tweens().ActiveCount());
    state.counters["routines"] = double(scene.RoutineCount());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);
