// Navigation: a scan of a 60 x 60 map with 20 obstacles, and one crowd frame of 10 agents
// chasing moving targets on it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_graph.h"
#include "engine/nav/path_agent.h"
#include "engine/physics/collider.h"

using namespace engine;

namespace {

// The layers and the masks must agree: ground on 8 is walkable, props on 9 are obstacles. The
// graph is returned unscanned, so a caller that needs paths has to call Scan() first.
NavGraph* BuildMap(Scene& scene) {
    Node* ground = scene.CreateNode("Ground");
    ground->SetLayer(8);
    ground->AddComponent<PlaneCollider>()->SetSize({60, 60});
    for (int i = 0; i < 20; ++i) {
        Node* prop = scene.CreateNode("Prop");
        prop->SetLayer(9);
        // Five columns by four rows. For i = 7 (column 2, row 1) x = 0 and z = -7, then the odd
        // index moves x to 2; neighbours shift opposite ways, so the props do not line up.
        float x = -24.f + 12.f * float(i % 5), z = -21.f + 14.f * float(i / 5);
        prop->SetPosition({x + (i % 2 ? 2.f : -2.f), 1.f, z});
        prop->SetEulerAngles({0.f, 17.f * float(i), 0.f});
        prop->AddComponent<BoxCollider>()->SetSize({2.f + float(i % 3), 2.f, 1.5f});
    }
    Node* g = scene.CreateNode("Graph");
    auto* graph = g->AddComponent<NavGraph>();
    graph->size = {60, 10, 60};
    graph->settings.walkableMask = LayerBit(8);
    graph->settings.obstacleMask = LayerBit(9);
    return graph;
}

}  // namespace

static void BM_NavScan(benchmark::State& state) {
    log::SetConsoleEnabled(false);
    Scene scene(1);
    scene.AddSystem<NavSystem>(scene);
    NavGraph* graph = BuildMap(scene);
    for (auto _ : state) benchmark::DoNotOptimize(graph->Scan());
    state.counters["polygons"] = graph->polygonCount();
}
BENCHMARK(BM_NavScan)->Unit(benchmark::kMillisecond);

static void BM_CrowdStep(benchmark::State& state) {
    log::SetConsoleEnabled(false);
    Scene scene(1);
    auto* nav = scene.AddSystem<NavSystem>(scene);
    NavGraph* graph = BuildMap(scene);
    graph->Scan();
    std::vector<Node*> targets;
    for (int i = 0; i < 10; ++i) {
        Node* t = scene.CreateNode("Target");
        targets.push_back(t);
        Node* n = scene.CreateNode("Agent");
        n->SetPosition({-25.f + 5.f * float(i), 0.f, -27.f});
        auto* a = n->AddComponent<PathAgent>();
        a->maxSpeed = 3.f;
        a->SetTarget(t);
    }
    const float dt = 1.f / 60.f;
    int frame = 0;
    auto moveTargets = [&] {
        for (size_t i = 0; i < targets.size(); ++i) {
            // Targets run on a circle of radius 22, 0.6 rad apart. At 0.01 rad a frame one covers
            // 0.22 units, about 13 a second, against the agents' maxSpeed of 3, so no agent can
            // keep up with its target.
            float a = float(frame) * 0.01f + float(i) * 0.6f;
            targets[i]->SetPosition({22.f * std::cos(a), 0.f, 22.f * std::sin(a)});
        }
    };
    // Sixty untimed frames get the chase going, and `frame` carries on into the timed loop so the
    // targets continue their circle. Only the navigation's PreUpdate is called, which keeps the
    // rest of a scene step out of the figure.
    for (; frame < 60; ++frame) {
        moveTargets();
        nav->PreUpdate(dt);
    }
    for (auto _ : state) {
        ++frame;
        moveTargets();
        nav->PreUpdate(dt);
    }
    state.counters["agents"] = double(graph->agents().size());
}
BENCHMARK(BM_CrowdStep)->Unit(benchmark::kMicrosecond);
