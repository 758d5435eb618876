/*
 * Runs coroutines on a component of a test scene and checks when they start, resume and stop.
 * StartRoutine runs a body at once up to its first wait; after that the scene's Step resumes it,
 * so each test counts frames against counters that the bodies change. Stopping all routines,
 * deactivating the node or destroying it ends a routine for good.
 */
#include <gtest/gtest.h>

#include "engine/routine/routine.h"
#include "tests/support/harness.h"

using testing_support::TestScene;

namespace {

struct Waiter : engine::Component {
    int resumed = 0;
    uint64_t resumedFrame = 0;
    engine::Routine Wait(float s) {
        co_await engine::WaitSeconds(s);
        ++resumed;
        resumedFrame = node()->scene()->time.frameCount;
    }
    // Counts before it waits, so starting it already adds one. The loop never ends by itself, and
    // the pointed-to counter must outlive the last resume.
    engine::Routine Ticks(int* count) {
        for (;;) {
            ++*count;
            co_await engine::NextFrame();
        }
    }
    engine::Routine Child(std::vector<int>* order) {
        order->push_back(2);
        co_await engine::WaitSeconds(0.1f);
        order->push_back(3);
    }
    engine::Routine Parent(std::vector<int>* order) {
        order->push_back(1);
        // The child runs inside this routine's own start, up to its wait; the parent goes on only
        // after the child has returned.
        co_await Child(order);
        order->push_back(4);
    }
};

}  // namespace

TEST(Routine, WaitResumesOnceInTheFrameItElapses) {
    TestScene ts;  // 1/60 s frames
    auto* w = ts->CreateNode("w")->AddComponent<Waiter>();
    ts.Step();  // time = 1/60
    w->StartRoutine(w->Wait(0.75f));
    uint64_t started = ts->time.frameCount;
    // 44 frames are 0.733 s, just short of the 0.75 s wait.
    ts.Step(44);
    EXPECT_EQ(w->resumed, 0);
    ts.Step(1);  // 45 frames = 0.75 s later
    EXPECT_EQ(w->resumed, 1);
    EXPECT_EQ(w->resumedFrame, started + 45);
    ts.Step(120);
    EXPECT_EQ(w->resumed, 1);
    // A finished routine must also leave the scene's list, not just stay quiet.
    EXPECT_EQ(ts->RoutineCount(), 0u);
}

TEST(Routine, StopsWhenNodeDeactivatedOrDestroyed) {
    TestScene ts;
    auto* a = ts->CreateNode("a")->AddComponent<Waiter>();
    auto* b = ts->CreateNode("b")->AddComponent<Waiter>();
    int ta = 0, tb = 0;
    a->StartRoutine(a->Ticks(&ta));
    b->StartRoutine(b->Ticks(&tb));
    ts.Step(3);
    EXPECT_EQ(ta, 4);  // once at start, then once per frame
    a->node()->SetActive(false);
    ts->Destroy(b->node());
    ts.Step(5);
    EXPECT_EQ(ta, 4);
    EXPECT_EQ(tb, 4);
    a->node()->SetActive(true);  // reactivating does not bring a stopped routine back
    ts.Step(2);
    EXPECT_EQ(ta, 4);
    // A routine on an inactive node does not start at all.
    a->node()->SetActive(false);
    EXPECT_EQ(a->StartRoutine(a->Ticks(&ta)), nullptr);
}

TEST(Routine, AwaitingARoutineRunsItToTheEnd) {
    TestScene ts;
    auto* w = ts->CreateNode("w")->AddComponent<Waiter>();
    std::vector<int> order;
    w->StartRoutine(w->Parent(&order));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ts.StepSeconds(0.2f);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Routine, StopAllAndNextFrameSemantics) {
    TestScene ts;
    auto* w = ts->CreateNode("w")->AddComponent<Waiter>();
    int t = 0;
    w->StartRoutine(w->Ticks(&t));
    EXPECT_EQ(t, 1);
    ts.Step();
    EXPECT_EQ(t, 2);
    w->StopAllRoutines();
    ts.Step(3);
    EXPECT_EQ(t, 2);
}
