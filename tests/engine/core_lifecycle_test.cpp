/*
 * Checks the order in which a scene calls its components, when destruction takes effect, and the
 * basics of transforms, random ranges and log capture. Recorder turns each callback into a line
 * such as "a:Awake" in the list g_calls points at, and the fixture gives every test its own list.
 * Comparing the whole list, not single entries, catches a callback that is missing, extra or out
 * of order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/harness.h"

using testing_support::TestScene;

namespace {

// Set only while a Lifecycle test runs, so a Recorder must not be used outside that fixture.
std::vector<std::string>* g_calls = nullptr;

struct Recorder : engine::Component {
    std::string id;
    explicit Recorder(std::string i) : id(std::move(i)) {}
    void Log(const char* what) { g_calls->push_back(id + ":" + what); }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
};

// Adds a second recorder from inside its first Update.
struct Spawner : Recorder {
    using Recorder::Recorder;
    bool spawned = false;
    void Update() override {
        Recorder::Update();
        if (!spawned) {
            // Without this flag every Update would add another recorder.
            spawned = true;
            node()->scene()->CreateNode("late")->AddComponent<Recorder>("late");
        }
    }
};

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { g_calls = &calls; }
    void TearDown() override { g_calls = nullptr; }
    std::vector<std::string> calls;
    TestScene ts;
};

}  // namespace

TEST_F(Lifecycle, AwakeBeforeStartBeforeFirstUpdate) {
    ts->CreateNode("a")->AddComponent<Recorder>("a");
    // Awake and OnEnable have already run inside AddComponent; Start waits for the first step.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    ts.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
}

TEST_F(Lifecycle, ComponentAddedMidFrameStartsNextFrame) {
    ts->CreateNode("s")->AddComponent<Spawner>("s");
    ts.Step();
    std::vector<std::string> frame1(calls.begin(), calls.end());
    // The late component wakes in the middle of s's Update but takes no further part in this
    // frame, not even in LateUpdate.
    EXPECT_EQ(frame1, (std::vector<std::string>{"s:Awake", "s:OnEnable", "s:Start", "s:Update", "late:Awake",
                                                "late:OnEnable", "s:LateUpdate"}));
    calls.clear();
    ts.Step();
    // All pending Starts run before any Update, so late:Start comes ahead of the older component's
    // Update.
    EXPECT_EQ(calls, (std::vector<std::string>{"late:Start", "s:Update", "late:Update", "s:LateUpdate", "late:LateUpdate"}));
}

TEST_F(Lifecycle, InactiveNodeDefersAwakeUntilActivated) {
    engine::Node* n = ts->CreateNode("n");
    n->SetActive(false);
    n->AddComponent<Recorder>("n");
    ts.Step();
    EXPECT_TRUE(calls.empty());
    n->SetActive(true);
    // Activation wakes the component at once, without a step; switching the node off later sends
    // OnDisable but no OnDestroy.
    EXPECT_EQ(calls, (std::vector<std::string>{"n:Awake", "n:OnEnable"}));
    calls.clear();
    n->SetActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"n:OnDisable"}));
}

TEST_F(Lifecycle, DestroyIsDeferredAndIsAliveAnswersAtOnce) {
    engine::Node* parent = ts->CreateNode("p");
    engine::Node* child = ts->CreateNode("c", parent);
    child->AddComponent<Recorder>("c");
    ts.Step();
    calls.clear();
    ts->Destroy(parent);
    EXPECT_FALSE(parent->IsAlive());
    // Destroying a parent marks its children dead in the same call, while their callbacks wait for
    // the next step.
    EXPECT_FALSE(child->IsAlive());
    EXPECT_TRUE(calls.empty());
    ts.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"c:OnDisable", "c:OnDestroy"}));
    EXPECT_EQ(ts->root()->childCount(), 0);
}

TEST_F(Lifecycle, DestroyAfterDelay) {
    engine::Node* n = ts->CreateNode("n");
    ts->Destroy(n, 0.5f);
    ts.StepSeconds(0.4f);
    EXPECT_TRUE(n->IsAlive());
    ts.StepSeconds(0.2f);
    // After 0.6 s the 0.5 s delay has passed. The check asks the root, because the pointer n may
    // no longer be valid.
    EXPECT_EQ(ts->root()->childCount(), 0);
}

TEST(Transform, HierarchyAndLookAt) {
    TestScene ts;
    engine::Node* p = ts->CreateNode("p");
    engine::Node* c = ts->CreateNode("c", p);
    p->SetPosition({1, 0, 0});
    p->SetEulerAngles({0, 90, 0});
    c->SetLocalPosition({0, 0, 2});
    // A yaw of 90 degrees turns the parent's +z to world +x, so the child's offset of 2 lands at x
    // = 1 + 2 = 3 and z = 0.
    engine::Vec3 w = c->position();
    EXPECT_NEAR(w.x, 3.f, 1e-4);
    EXPECT_NEAR(w.z, 0.f, 1e-4);
    // Passing true keeps the world position while the parent changes.
    c->SetParent(nullptr, true);
    EXPECT_NEAR(glm::distance(c->position(), w), 0.f, 1e-4);

    engine::Node* eye = ts->CreateNode("eye");
    eye->LookAt(engine::Vec3(0, 0, -5));
    EXPECT_NEAR(glm::distance(eye->forward(), engine::Vec3(0, 0, -1)), 0.f, 1e-4);
    engine::Vec3 e = eye->eulerAngles();
    // Forward is +z at rest, so facing -z is a half turn about y.
    EXPECT_NEAR(e.y, 180.f, 1e-3);
}

TEST(RandomTest, SeedReplaysAndRangesHoldBounds) {
    engine::Random a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        int x = a.Range(3, 7);
        EXPECT_EQ(x, b.Range(3, 7));
        EXPECT_GE(x, 3);
        EXPECT_LT(x, 7);
        float f = a.Range(-1.f, 2.f);
        // The result is unused, but b must make the same draws as a, or the integers of the next
        // round would differ.
        b.Range(-1.f, 2.f);
        EXPECT_GE(f, -1.f);
        EXPECT_LT(f, 2.f);
    }
    // An empty range gives its lower bound, although the upper bound is otherwise excluded.
    EXPECT_EQ(a.Range(5, 5), 5);
}

TEST(Log, CaptureSeesLines) {
    testing_support::LogCapture cap;
    engine::log::Warn("Can not find Monster {}", 42);
    EXPECT_TRUE(cap.Contains("Can not find Monster 42"));
}
