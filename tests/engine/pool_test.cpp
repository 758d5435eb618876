/*
 * Checks how the object pool hands out, takes back and discards instances. A template counts how
 * often it is built and a component counts its life-cycle calls, which together tell a reused
 * instance from a new one. Tests spawn and despawn through the pool, stepping the scene where a
 * delay or destruction has to take effect. They then compare node pointers, counters and the
 * pool's own totals.
 */
#include <gtest/gtest.h>

#include "engine/pool/pool.h"
#include "tests/support/harness.h"

using testing_support::TestScene;

namespace {
struct Counter : engine::Component {
    int awakes = 0, spawns = 0, despawns = 0, enables = 0;
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
    void OnSpawned() override { ++spawns; }
    void OnDespawned() override { ++despawns; }
};

// The template keeps the pointer and raises the count at each build, so the integer has to outlive
// its last use. The position set here is what a spawn without a placement must restore.
engine::TemplatePtr BallTemplate(int* builds) {
    return engine::MakeTemplate("ball", [builds](engine::Scene& s, engine::Node* parent) {
        ++*builds;
        engine::Node* n = s.CreateNode("Ball", parent);
        n->SetLocalPosition({0, 5, 0});
        n->AddComponent<Counter>();
        return n;
    });
}
}  // namespace

TEST(Pool, DespawnedInstanceIsReusedAtTheTemplatePlacement) {
    TestScene ts;
    auto* pool = ts->CreateNode("pool")->AddComponent<engine::ObjectPool>();
    int builds = 0;
    auto tpl = BallTemplate(&builds);
    engine::Node* a = pool->Spawn(tpl, {1, 2, 3}, engine::Identity());
    EXPECT_EQ(a->position(), engine::Vec3(1, 2, 3));
    auto* c = a->GetComponent<Counter>();
    EXPECT_EQ(c->awakes, 1);
    EXPECT_EQ(c->spawns, 1);
    pool->Despawn(a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(c->despawns, 1);
    // Spawned without a placement, so the reused node has to return to the template's (0, 5, 0)
    // and not stay at the (1, 2, 3) of its first use.
    engine::Node* b = pool->Spawn(tpl);
    EXPECT_EQ(b, a);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(b->position(), engine::Vec3(0, 5, 0));
    // Reuse enables the node again but does not wake it again: Awake runs once per instance, so
    // per-use set-up belongs in OnSpawned or OnEnable.
    EXPECT_EQ(c->awakes, 1);
    EXPECT_EQ(c->enables, 2);
    // A second instance while the first is out.
    engine::Node* second = pool->Spawn(tpl);
    EXPECT_NE(second, b);
    EXPECT_EQ(builds, 2);
    pool->DespawnAll();
    EXPECT_EQ(pool->SpawnedCount(), 0);
    EXPECT_EQ(pool->FreeCount("ball"), 2);
}

TEST(Pool, DelayedDespawnAndMisuse) {
    TestScene ts;
    testing_support::LogCapture cap;
    auto* pool = ts->CreateNode("pool")->AddComponent<engine::ObjectPool>();
    int builds = 0;
    engine::Node* a = pool->Spawn(BallTemplate(&builds));
    ts.Step();
    pool->Despawn(a, 1.f);
    // Stops short of the delay of 1 s; the further 0.15 s brings the total to 1.05 and past it.
    ts.StepSeconds(0.9f);
    EXPECT_TRUE(a->activeSelf());
    ts.StepSeconds(0.15f);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(pool->IsSpawned(a));
    engine::Node* stranger = ts->CreateNode("stranger");
    // A node the pool did not hand out is left active and reported in the log.
    pool->Despawn(stranger);
    EXPECT_TRUE(stranger->activeSelf());
    EXPECT_TRUE(cap.Contains("not spawned by this pool"));
}

TEST(Pool, PrototypeStaysAsleepAndSpawnsItsTemplate) {
    TestScene ts;
    auto* pool = ts->CreateNode("pool")->AddComponent<engine::ObjectPool>();
    int builds = 0;
    // Building the prototype is the first build. Spawning from it runs the template a second time,
    // so the instance is a new node and the prototype itself is never handed out.
    engine::Node* proto = ts->CreatePrefab(BallTemplate(&builds));
    ASSERT_NE(proto, nullptr);
    EXPECT_FALSE(proto->activeInHierarchy());
    EXPECT_EQ(proto->GetComponent<Counter>()->awakes, 0);  // configured values only, never woken
    engine::Node* inst = pool->Spawn(proto);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(inst->GetComponent<Counter>()->awakes, 1);
    ts->RegisterScene(1, engine::SceneDef{"Next", {}});
    ts->LoadScene(1);
    // The load is given a step to take place before the prototype is checked.
    ts.Step();
    EXPECT_TRUE(proto->IsAlive());  // prototypes outlive scene loads
    EXPECT_EQ(ts->Instantiate(proto->sourceTemplate())->sourceTemplate(), proto->sourceTemplate());
}

// After DespawnAll the instances come back in one fixed order (the last spawned first), whatever
// their addresses, so a seeded play reuses the same instances every time.
TEST(Pool, DespawnAllHandsInstancesBackInSpawnOrder) {
    TestScene ts;
    auto* pool = ts->CreateNode("pool")->AddComponent<engine::ObjectPool>();
    int builds = 0;
    auto tpl = BallTemplate(&builds);
    std::vector<engine::Node*> out;
    for (int i = 0; i < 32; ++i) out.push_back(pool->Spawn(tpl));
    EXPECT_EQ(pool->Spawned(), out);
    pool->DespawnAll();
    // The index is signed because the loop ends at -1. A build count that stays at 32 confirms
    // that no instance was created on the way.
    for (int i = 31; i >= 0; --i) EXPECT_EQ(pool->Spawn(tpl), out[size_t(i)]) << i;
    EXPECT_EQ(builds, 32);
}

TEST(Pool, KeepsAtMostItsLimitsOfDespawnedInstancesDroppingTheOldest) {
    TestScene ts;
    auto* pool = ts->CreateNode("pool")->AddComponent<engine::ObjectPool>();
    pool->keepPerTemplate = 2;
    pool->keepTotal = 3;
    int builds = 0;
    auto make = [&](const std::string& id) {
        // The id is captured by value because the builder runs after make has returned; the
        // counter is a local of the test and outlives it.
        return engine::MakeTemplate(id, [&builds, id](engine::Scene& s, engine::Node* parent) {
            ++builds;
            return s.CreateNode(id, parent);
        });
    };
    auto a = make("a"), b = make("b");
    std::vector<engine::Node*> as, bs;
    for (int i = 0; i < 3; ++i) as.push_back(pool->Spawn(a));
    for (int i = 0; i < 2; ++i) bs.push_back(pool->Spawn(b));
    // Freeing the third one exceeds the limit of two per template, so as[0], freed first, is
    // destroyed.
    for (auto* n : as) pool->Despawn(n);
    EXPECT_EQ(pool->FreeCount("a"), 2);  // the first one went: two of a kind at most
    EXPECT_FALSE(as[0]->IsAlive());
    // The first of these brings the free total to its limit of 3 and the second would make it 4.
    // The oldest free instance of either template, as[1], goes, leaving as[2] and both of b.
    for (auto* n : bs) pool->Despawn(n);
    EXPECT_EQ(pool->FreeTotal(), 3);  // three in all: the oldest free one went
    EXPECT_EQ(pool->FreeCount("a"), 1);
    EXPECT_EQ(pool->FreeCount("b"), 2);
    EXPECT_FALSE(as[1]->IsAlive());
    EXPECT_EQ(pool->Spawn(a), as[2]);  // what is kept is still reused
    EXPECT_EQ(builds, 5);
}

TEST(Pool, AnInstanceDestroyedWhileOutLeavesThePoolAndALateDespawnSparesTheNextUse) {
    TestScene ts;
    auto* pool = ts->CreateNode("pool")->AddComponent<engine::ObjectPool>();
    int builds = 0;
    auto tpl = BallTemplate(&builds);
    engine::Node* gone = pool->Spawn(tpl);
    ts->Destroy(gone);
    // Destruction is given a step to complete, after which the pool must no longer list the node.
    ts.Step();
    EXPECT_EQ(pool->SpawnedCount(), 0);
    EXPECT_TRUE(pool->Spawned().empty());

    engine::Node* a = pool->Spawn(tpl);
    // Leaves a despawn pending for this use of the node; the next line ends that use early.
    pool->Despawn(a, 1.f);
    pool->Despawn(a);  // despawned early by someone else ...
    engine::Node* again = pool->Spawn(tpl);
    ASSERT_EQ(again, a);  // ... and handed out again
    // Runs past the moment at which the pending despawn was due.
    ts.StepSeconds(1.2f);
    EXPECT_TRUE(again->activeSelf());  // the old delayed despawn is not for this use
    EXPECT_TRUE(pool->IsSpawned(again));
}
