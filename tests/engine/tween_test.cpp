/*
 * Runs tweens on the scene's tween manager with fixed frame lengths and checks the values they
 * write and the callbacks they make. A tween is created, set up through chained calls and then
 * moved on by the scene's Step; the frame it is created in doesn't count towards its time. End
 * positions are compared exactly, because a finished tween must land on its target and not merely
 * near it.
 */
#include <gtest/gtest.h>

#include "engine/tween/tween.h"
#include "tests/support/harness.h"

using engine::Vec3;
using testing_support::TestScene;

TEST(Tween, EndValuesExactAndCompletionOnce) {
    TestScene ts;
    engine::Node* n = ts->CreateNode("n");
    int done = 0;
    // Some of these curves swing past the target on the way, so the exact end position can't be
    // left to the curve's own rounding.
    for (auto ease : {engine::Ease::Linear, engine::Ease::OutQuad, engine::Ease::InOutBack, engine::Ease::OutElastic,
                      engine::Ease::OutBounce, engine::Ease::InOutSine}) {
        done = 0;
        n->SetPosition({0, 0, 0});
        ts->tweens().Move(n, Vec3(1.234f, -5.5f, 7.f), 0.7f)->SetEase(ease).OnComplete([&] { ++done; });
        ts.StepSeconds(0.69f);
        EXPECT_EQ(done, 0);
        ts.StepSeconds(0.05f);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(n->position(), Vec3(1.234f, -5.5f, 7.f));
        ts.Step(30);
        // Half a second of further frames must not fire the callback again.
        EXPECT_EQ(done, 1);
    }
}

TEST(Tween, DelayAndDefaultEaseOutQuad) {
    // Frames of 0.1 s make the delay and the duration whole numbers of frames: 5 and 10.
    TestScene ts(1, 0.1f);
    float v = 0.f;
    ts->tweens().Float(&v, [&] { return v; }, [&](float x) { v = x; }, 1.f, 1.f)->SetDelay(0.5f);
    ts.Step();  // creation frame
    ts.Step(5);
    EXPECT_NEAR(v, 0.f, 1e-5);
    ts.Step(5);  // half way
    // Out-quad is 1 - (1 - t)^2, so t = 0.5 gives 1 - 0.25 = 0.75; a linear tween would give 0.5.
    EXPECT_NEAR(v, 0.75f, 1e-4);  // out-quad at t = 0.5
    ts.Step(5);
    EXPECT_FLOAT_EQ(v, 1.f);
}

TEST(Tween, KillWithAndWithoutComplete) {
    TestScene ts;
    engine::Node* a = ts->CreateNode("a");
    engine::Node* b = ts->CreateNode("b");
    int doneA = 0, doneB = 0;
    ts->tweens().Move(a, Vec3(10, 0, 0), 1.f)->OnComplete([&] { ++doneA; });
    ts->tweens().Move(b, Vec3(10, 0, 0), 1.f)->OnComplete([&] { ++doneB; });
    ts.Step(10);
    Vec3 mid = a->position();
    EXPECT_EQ(ts->tweens().KillTarget(a, false), 1);
    // Killing with completion moves the node to its end and runs the callback inside the call, so
    // both are checked before another Step.
    EXPECT_EQ(ts->tweens().KillTarget(b, true), 1);
    EXPECT_EQ(doneA, 0);
    EXPECT_EQ(doneB, 1);
    EXPECT_EQ(b->position(), Vec3(10, 0, 0));
    ts.Step(100);
    EXPECT_EQ(a->position(), mid);
    EXPECT_EQ(doneA, 0);
}

TEST(Tween, DestroyedNodeKillsItsTweenSilently) {
    TestScene ts;
    engine::Node* n = ts->CreateNode("n");
    int done = 0;
    ts->tweens().Scale(n, Vec3(2.f), 0.5f)->OnComplete([&] { ++done; });
    ts.Step(3);
    ts->Destroy(n);
    ts.Step(60);
    EXPECT_EQ(done, 0);
    // The tween must leave the manager too, or it would go on holding a node that no longer
    // exists.
    EXPECT_EQ(ts->tweens().ActiveCount(), 0u);
}

TEST(Tween, JumpLandsExactlyOnItsEndPoint) {
    TestScene ts;
    engine::Node* n = ts->CreateNode("n");
    n->SetPosition({0, 1, 0});
    float highest = 0.f;
    auto t = ts->tweens().Jump(n, Vec3(4, 0, 3), 2.f, 2, 1.f);
    t->OnUpdate([&] { highest = std::max(highest, n->position().y); });
    bool done = false;
    t->OnComplete([&] { done = true; });
    ts.StepSeconds(1.05f);
    EXPECT_TRUE(done);
    EXPECT_EQ(n->position(), Vec3(4, 0, 3));
    // The ends are at y = 1 and y = 0, so a straight path would never rise above 1.
    EXPECT_GT(highest, 2.f);  // it arced above both ends
}

TEST(Tween, ShakeReturnsExactlyToTheStart) {
    TestScene ts;
    engine::Node* n = ts->CreateNode("n");
    Vec3 start(1.5f, 2.25f, -3.f);
    n->SetPosition(start);
    float maxOff = 0.f;
    auto t = ts->tweens().ShakePosition(n, 0.5f, 0.3f, 20, 90.f, false, true);
    t->OnUpdate([&] { maxOff = std::max(maxOff, glm::distance(n->position(), start)); });
    ts.StepSeconds(0.6f);
    EXPECT_EQ(n->position(), start);
    // Without this a shake that never moved the node would pass.
    EXPECT_GT(maxOff, 0.05f);
}

TEST(Tween, TimerAndLoops) {
    TestScene ts(1, 0.1f);
    int fired = 0;
    ts->tweens().Timer(0.3f)->OnComplete([&] { ++fired; });
    float v = 0;
    int loopsDone = 0;
    ts->tweens().Float(&v, [&] { return v; }, [&](float x) { v = x; }, 1.f, 0.2f)
        ->SetLoops(2, engine::LoopType::Yoyo)
        .SetEase(engine::Ease::Linear)
        .OnComplete([&] { ++loopsDone; });
    ts.Step(1);
    // Three frames after the creation frame 0.3 s have passed, so the timer fires. The two passes
    // of 0.2 s need 0.4 s, which the next two frames cover.
    ts.Step(3);
    EXPECT_EQ(fired, 1);
    ts.Step(2);
    EXPECT_EQ(loopsDone, 1);
    EXPECT_FLOAT_EQ(v, 0.f);  // a yoyo of two passes ends where it began
}
