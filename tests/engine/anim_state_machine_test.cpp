/*
 * Checks the animator against a small hand-built controller: triggers, exit times, clip events,
 * posing of nodes, and the JSON form. Rig puts an EventLog and an Animator on one node in a scene
 * with a fixed time step, so a test can assert both the state reached and the time each event
 * arrived. Tests step the whole scene when timing by the game clock matters, and call Advance or
 * Play directly when they need an exact clip position. Several tests edit the controller by
 * position, so the order of its clips and transitions matters.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::LogCapture;
using testing_support::TestScene;

namespace {

// The monster graph: idle, move and attack on triggers from any state; attack ends in idle.
std::shared_ptr<AnimatorController> MonsterController(float attackSpeed = 1.f) {
    // Each call builds a new controller, so a test may change its clips without touching another
    // test's.
    auto c = std::make_shared<AnimatorController>();
    // The posing and JSON tests reach these by index: 0 is idle, 1 is run, 2 is attack. Each entry
    // starts with name, length in seconds and whether it loops, then its events.
    c->clips = {
        {"idle", 1.f, true, {{0.25f, "Step"}, {0.75f, "Breath"}}, {}, {}},
        {"run", 0.5f, true, {}, {}, {}},
        {"attack", 0.8f, false, {{0.4f, "AttackEvents"}, {0.8f, "AttackEnd"}}, {}, {}},
    };
    c->states = {{"Idle", "idle", 1.f}, {"Move", "run", 1.f}, {"Attack", "attack", attackSpeed}};
    // The trigger transitions carry -1 as exit time. The last has no trigger and leaves at 1, the
    // end of the attack clip; it must stay last because a test removes it with pop_back.
    c->transitions = {
        {"*", "Idle", "idle", -1.f, false},
        {"*", "Move", "move", -1.f, false},
        {"*", "Attack", "attack", -1.f, false},
        {"Attack", "Idle", "", 1.f, false},
    };
    c->defaultState = "Idle";
    return c;
}

// Records the events it registered for, with the game time they arrived at.
struct EventLog : Component {
    std::vector<std::pair<std::string, double>> got;
    // Runs inside event delivery, after the event is recorded, so a test can act on the animator
    // in the middle of its own advance.
    std::function<void(const std::string&)> also;
    void Awake() override {
        for (const char* n : {"Step", "Breath", "AttackEvents", "AttackEnd"})
            HandleEvent(n, [this, name = std::string(n)] {
                got.push_back({name, scene()->time.time});
                if (also) also(name);
            });
    }
    int Count(const std::string& n) const {
        return int(std::count_if(got.begin(), got.end(), [&](auto& e) { return e.first == n; }));
    }
};

struct Rig {
    TestScene ts;
    Node* node;
    Animator* anim;
    EventLog* log;
    explicit Rig(std::shared_ptr<AnimatorController> c, float dt = 0.01f) : ts(7, dt) {
        node = ts->CreateNode("Monster");
        // The log comes before the animator, so its handlers are registered in Awake before there
        // is anything to send events.
        log = node->AddComponent<EventLog>();
        anim = node->AddComponent<Animator>(std::move(c));
    }
};

TEST(AnimatorTest, TriggerFiresItsTransitionAndIsConsumed) {
    Rig r(MonsterController());
    EXPECT_TRUE(r.anim->IsName("Idle"));
    r.anim->SetTrigger("move");
    r.ts.Step();
    EXPECT_TRUE(r.anim->IsName("Move"));
    EXPECT_FALSE(r.anim->IsTriggerSet("move"));
    // A trigger no transition takes stays set until it is reset.
    r.anim->SetTrigger("GetBall");
    r.ts.Step(10);
    EXPECT_TRUE(r.anim->IsTriggerSet("GetBall"));
    r.anim->ResetTrigger("GetBall");
    EXPECT_FALSE(r.anim->IsTriggerSet("GetBall"));
    // A reset trigger does nothing.
    r.anim->SetTrigger("attack");
    r.anim->ResetTrigger("attack");
    r.ts.Step();
    EXPECT_TRUE(r.anim->IsName("Move"));
    // An any-state transition does not restart the state it leads to.
    r.anim->SetTrigger("move");
    r.ts.Step();
    EXPECT_GT(r.anim->GetCurrentStateInfo().normalizedTime, 0.f);
}

TEST(AnimatorTest, ExitTimeTransitionFiresAfterClipLengthOverSpeed) {
    struct Case { float stateSpeed, machineSpeed, seconds; };
    // The expected time is the 0.8 s clip divided by both speeds: 0.8 / 0.8 gives 1.0 s, and 0.8 /
    // 0.5 gives 1.6 s.
    for (Case c : {Case{1.f, 1.f, 0.8f}, Case{2.f, 1.f, 0.4f}, Case{0.8f, 1.f, 1.0f}, Case{1.f, 0.5f, 1.6f}}) {
        SCOPED_TRACE(testing::Message() << "state speed " << c.stateSpeed << ", machine speed " << c.machineSpeed);
        Rig r(MonsterController(c.stateSpeed));
        r.anim->speed = c.machineSpeed;
        r.anim->SetTrigger("attack");
        r.ts.Step();  // enters Attack; this frame's time already counts
        // The clock now stands at the end of the entering frame, while the state has already used
        // that frame's time, so the start lies one step back.
        double entered = r.ts->time.time - r.ts.dt();
        ASSERT_TRUE(r.anim->IsName("Attack"));
        ASSERT_TRUE(r.ts.StepUntil([&] { return r.anim->IsName("Idle"); }, 5.f));
        // A change of state is seen only after a whole step, so the measured time may be off by
        // one step; the extra hundredth absorbs rounding.
        EXPECT_NEAR(r.ts->time.time - entered, c.seconds, r.ts.dt() * 1.01);
        EXPECT_EQ(r.log->Count("AttackEvents"), 1);
        EXPECT_EQ(r.log->Count("AttackEnd"), 1);  // an event at the very end still arrives
    }
}

TEST(AnimatorTest, ClipEventsArriveOncePerPassAtTheirTimes) {
    Rig r(MonsterController(), 1.f / 60.f);
    // Three seconds are three passes of the 1 s idle clip, each with a Step at 0.25 and a Breath
    // at 0.75, which gives the six times below.
    r.ts.StepSeconds(3.f);
    ASSERT_EQ(r.log->Count("Step"), 3);
    ASSERT_EQ(r.log->Count("Breath"), 3);
    double expected[] = {0.25, 0.75, 1.25, 1.75, 2.25, 2.75};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(r.log->got[i].first, i % 2 ? "Breath" : "Step");
        // An event arrives in the first frame that reaches its time, so it may be late by up to
        // one frame.
        EXPECT_NEAR(r.log->got[i].second, expected[i], 1.f / 60.f + 1e-6);
        EXPECT_GE(r.log->got[i].second + 1e-6, expected[i]);  // never early
    }
    // One long frame spanning two and a half passes still gives each pass its events.
    r.log->got.clear();
    r.anim->Play("Idle");
    r.anim->Advance(2.5f);
    // Counted from the start of the clip, 2.5 s crosses Step at 0.25, 1.25 and 2.25, but Breath
    // only at 0.75 and 1.75; the third Breath would need 2.75.
    EXPECT_EQ(r.log->Count("Step"), 3);
    EXPECT_EQ(r.log->Count("Breath"), 2);
    // A clip that does not loop holds its last pose and sends nothing more.
    r.log->got.clear();
    Animator& a = *r.anim;
    // Works on a copy, because the animator still shares the controller it was built with.
    auto c = std::make_shared<AnimatorController>(*a.controller());
    c->transitions.pop_back();  // Attack now stays
    a.SetController(c);
    a.Play("Attack");
    // Three seconds run far past the 0.8 s clip, so an event repeated at the held end would show
    // in the counts.
    for (int i = 0; i < 300; ++i) a.Advance(0.01f);
    EXPECT_EQ(r.log->Count("AttackEvents"), 1);
    EXPECT_EQ(r.log->Count("AttackEnd"), 1);
    EXPECT_TRUE(a.IsName("Attack"));
}

TEST(AnimatorTest, PlayJumpsToKnownStatesOnly) {
    Rig r(MonsterController());
    LogCapture logs;
    // Play takes state names, not clip names: the clip "run" belongs to the state Move. The
    // refused call logs the name and leaves the current state as it was.
    EXPECT_FALSE(r.anim->Play("Run"));
    EXPECT_TRUE(logs.Contains("no state named 'Run'"));
    EXPECT_TRUE(r.anim->IsName("Idle"));
    // The second argument is a fraction of the clip: 0.5 of 0.8 s starts at 0.4 s, exactly on the
    // AttackEvents time. The event must still arrive with the next advance, though nothing crosses
    // it from before.
    EXPECT_TRUE(r.anim->Play("Attack", 0.5f));
    auto info = r.anim->GetCurrentStateInfo();
    EXPECT_TRUE(info.IsName("Attack"));
    EXPECT_NEAR(info.normalizedTime, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(info.length, 0.8f);
    r.anim->Advance(0.1f);
    EXPECT_EQ(r.log->Count("AttackEvents"), 1);  // 0.4 s lies in [0.4, 0.5)
}

TEST(AnimatorTest, EventHandlerMayPlayAnotherState) {
    Rig r(MonsterController());
    r.log->also = [&](const std::string& n) {
        // Leaves Attack at 0.4 s, from within the delivery of its own event. AttackEnd at 0.8 s
        // must then never come, and Move stays since only a trigger leads out of it.
        if (n == "AttackEvents") r.anim->Play("Move");
    };
    r.anim->Play("Attack");
    r.ts.StepSeconds(1.f);
    EXPECT_TRUE(r.anim->IsName("Move"));
    EXPECT_EQ(r.log->Count("AttackEnd"), 0);
}

TEST(AnimatorTest, ProceduralTracksPoseTheModelAndReturnToRest) {
    auto c = MonsterController();
    AnimTrack bob;
    bob.node = "Body";
    bob.property = AnimTrack::Property::Position;
    bob.smooth = false;
    // Position keys are offsets from the rest position: with the body at y = 1, a quarter of the
    // way gives 1 + 0.1 and the halfway key gives 1 + 0.2.
    bob.keys = {{0.f, Vec3(0.f)}, {0.5f, Vec3(0, 0.2f, 0)}, {1.f, Vec3(0.f)}};
    c->clips[0].tracks.push_back(bob);  // idle bobs the body
    AnimTrack lunge;
    lunge.node = "Body";
    lunge.property = AnimTrack::Property::Rotation;
    // Key times are fractions of the clip, not seconds: attack lasts 0.8 s, yet its end reaches
    // the key at 1 and the full 30 degrees.
    lunge.keys = {{0.f, Vec3(0.f)}, {1.f, Vec3(30, 0, 0)}};
    c->clips[2].tracks.push_back(lunge);
    // A clip may pose nodes by a function as well as by tracks; u is the position in the clip, so
    // starting Move at 0.5 scales the body to 1.5.
    c->clips[1].pose = [](Node& root, float u) { root.Find("Body")->SetLocalScale(Vec3(1.f + u)); };

    TestScene ts(7, 0.01f);
    Node* monster = ts->CreateNode("Monster");
    Node* body = ts->CreateNode("Body", monster);
    body->SetLocalPosition({0, 1, 0});
    auto* anim = monster->AddComponent<Animator>(c);
    anim->Advance(0.25f);
    EXPECT_NEAR(body->localPosition().y, 1.1f, 1e-5f);
    anim->Advance(0.25f);
    EXPECT_NEAR(body->localPosition().y, 1.2f, 1e-5f);
    // Play poses the model at once, without an Advance. What the new state does not drive goes
    // back to rest: first the height, then, on entering Move, the rotation.
    anim->Play("Attack", 1.f);
    EXPECT_NEAR(body->localPosition().y, 1.f, 1e-5f);  // bob released
    EXPECT_NEAR(body->localEulerAngles().x, 30.f, 1e-3f);
    anim->Play("Move", 0.5f);
    EXPECT_NEAR(body->localScale().x, 1.5f, 1e-5f);
    EXPECT_NEAR(body->localEulerAngles().x, 0.f, 1e-3f);
}

TEST(AnimatorControllerJson, RoundTripsAndDrives) {
    auto c = MonsterController();
    c->clips[0].tracks.push_back({"Body", AnimTrack::Property::Scale, {{0.f, Vec3(1.f)}, {1.f, Vec3(2.f)}}, true});
    nlohmann::json j = c->ToJson();
    // Going through text as well as through the JSON tree shows that a controller saved and read
    // back keeps its values.
    auto back = AnimatorController::FromJson(nlohmann::json::parse(j.dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToJson(), j);
    // Equal JSON alone would not show that the loaded controller works, so it also runs one
    // attack: 0.8 s, then back to idle within the second.
    Rig r(back);
    r.anim->SetTrigger("attack");
    r.ts.StepSeconds(1.f);
    EXPECT_TRUE(r.anim->IsName("Idle"));
    EXPECT_EQ(r.log->Count("AttackEvents"), 1);
}

TEST(AnimatorControllerJson, RejectsMalformedContentWithAReason) {
    struct Case { const char* json; const char* reason; };
    // Each input breaks one rule, and its reason is a fragment the error must contain. A key with
    // too few numbers and a key with a boolean among its four entries give the same reason.
    const Case cases[] = {
        {R"([1, 2])", "not an object"},
        {R"({"clips": []})", "states"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "trigger": "go"}]})", "unknown state 'B'"},
        {R"({"states": [{"name": "A", "clip": "x"}]})", "unknown clip 'x'"},
        {R"({"clips": [{"name": "x", "length": 1, "events": [{"time": 2, "name": "E"}]}], "states": [{"name": "A", "clip": "x"}]})",
         "outside the clip"},
        {R"({"clips": [{"name": "x", "tracks": [{"keys": [[0, 1]]}]}], "states": [{"name": "A"}]})", "[t, x, y, z]"},
        {R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})", "neither trigger nor exit time"},
        {R"({"states": [{"name": "A"}], "defaultState": "Z"})", "default state 'Z'"},
        {R"({"clips": [{"name": "x", "tracks": [{"keys": [[0, 1, true, 0]]}]}], "states": [{"name": "A"}]})", "[t, x, y, z]"},
        {R"({"clips": [{"name": "x", "tracks": [{"keys": [[0, 1e9, 0, 0]]}]}], "states": [{"name": "A"}]})", "beyond 10000"},
        {R"({"clips": [{"name": "x", "length": 1e9}], "states": [{"name": "A"}]})", "longer than 600 s"},
        {R"({"states": [{"name": "A", "speed": -1}]})", "speed outside 0..100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A new capture for each case keeps the count at one line per rejected input.
        LogCapture logs;
        std::string error;
        EXPECT_FALSE(AnimatorController::FromJson(nlohmann::json::parse(c.json), &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(logs.Count("Animator controller"), 1);
    }
}

}  // namespace
