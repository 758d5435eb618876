// One fixed physics step of a map with 20 bodies: ten monsters walked by their nodes (as the
// navigation does) and ten bouncing balls, over a ground plane and a few props.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

using namespace engine;

static void BM_PhysicsStep(benchmark::State& state) {
    log::SetConsoleEnabled(false);
    Scene scene(1);
    auto* world = scene.AddSystem<PhysicsWorld>(scene);
    Node* ground = scene.CreateNode("Ground");
    ground->AddComponent<PlaneCollider>()->SetSize({60, 60});
    for (int i = 0; i < 8; ++i) {
        Node* prop = scene.CreateNode("Prop");
        prop->SetPosition({-20.f + 6.f * float(i), 1.f, 12.f});
        prop->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
    }
    Node* sea = scene.CreateNode("Sea");
    sea->SetPosition({0, -1, 40});
    auto* seaBox = sea->AddComponent<BoxCollider>();
    seaBox->SetSize({80, 2, 20});
    // As a trigger the sea notices bodies without holding them up, so a ball that gets there keeps
    // falling until the height test in the loop brings it back.
    seaBox->SetTrigger(true);
    std::vector<Node*> monsters, balls;
    for (int i = 0; i < 10; ++i) {
        Node* m = scene.CreateNode("Monster");
        m->SetPosition({-15.f + 3.f * float(i), 0.f, 0.f});
        auto* rb = m->AddComponent<Rigidbody>();
        // Without this a capsule could tip over when something hits it.
        rb->SetConstraints(FreezeRotation);
        auto* cap = m->AddComponent<CapsuleCollider>();
        // Half the height of 1.5, so the capsule's bottom is at y = 0 and the node's position is
        // at the monster's feet.
        cap->SetCenter({0, 0.75f, 0});
        cap->SetRadius(0.4f);
        cap->SetHeight(1.5f);
        monsters.push_back(m);
        Node* b = scene.CreateNode("Ball");
        b->SetPosition({-15.f + 3.f * float(i), 3.f, -6.f});
        b->AddComponent<BoxCollider>()->SetSize(Vec3(0.3f));
        b->GetComponent<BoxCollider>()->SetMaterial({0.5f, 0.6f});
        b->AddComponent<Rigidbody>();
        balls.push_back(b);
    }
    const float dt = 0.02f;
    // Ten untimed steps (0.2 s) take the first contacts and set-up work out of the measurement.
    for (int i = 0; i < 10; ++i) world->FixedStep(dt);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < monsters.size(); ++i) {
            Vec3 p = monsters[i]->position();
            float a = float(frame) * 0.02f + float(i);
            // 0.06 units per 0.02 s step is 3 units a second. The heading turns 0.02 rad a step,
            // which bends the walk into a circle of radius 0.06 / 0.02 = 3, so monsters stay near
            // their start however long the run is.
            monsters[i]->SetPosition(p + Vec3(std::cos(a), 0.f, std::sin(a)) * 0.06f);
        }
        for (Node* b : balls) {
            auto* rb = b->GetComponent<Rigidbody>();
            // A sleeping ball costs the solver next to nothing and a fallen one meets nothing
            // more, so either is thrown again from its starting height and depth; otherwise the
            // step would get cheaper as the run goes on.
            if (rb->IsSleeping() || b->position().y < -5.f) {
                b->SetPosition({b->position().x, 3.f, -6.f});
                rb->SetVelocity({0.f, 2.f, 4.f});
            }
        }
        world->FixedStep(dt);
    }
    state.counters["bodies"] = double(world->bodyCount());
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);
