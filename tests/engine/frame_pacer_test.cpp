// The frame pacer on a fake clock: frames that present at once are held to the refresh rate,
// frames that vsync (or slowness) already held back are never delayed further.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/frame_pacer.h"

using engine::FramePacer;

namespace {

struct FakeClock : engine::PacerClock {
    double now = 100.0;
    double oversleep = 0.0;  // how late a sleep wakes up
    std::vector<double> sleeps;
    double Now() override { return now; }
    void SleepUntil(double t) override {
        if (t <= now) return;
        sleeps.push_back(t - now);
        now = t + oversleep;
    }
};

// Runs `frames` frames that each take `work` seconds; returns the times the frames ended.
std::vector<double> Frames(FakeClock& c, FramePacer& p, int frames, double work) {
    std::vector<double> ends;
    for (int i = 0; i < frames; ++i) {
        c.now += work;
        p.EndFrame();
        ends.push_back(c.now);
    }
    return ends;
}

}  // namespace

TEST(FramePacer, HoldsFastFramesToTheRefreshRateOrSixtyWhenUnknown) {
    struct Case { double hz, period; };
    for (Case k : {Case{0.0, 1.0 / 60.0}, Case{-1.0, 1.0 / 60.0}, Case{60.0, 1.0 / 60.0}, Case{144.0, 1.0 / 144.0}}) {
        FakeClock c;
        FramePacer p(c, k.hz);
        EXPECT_DOUBLE_EQ(p.period(), k.period) << k.hz;
        auto ends = Frames(c, p, 121, 0.002);  // frames drawn in 2 ms
        EXPECT_NEAR(ends.back() - ends.front(), 120 * k.period, 1e-9) << k.hz;
        EXPECT_EQ(c.sleeps.size(), 120u) << k.hz;  // every frame after the first slept
        for (double s : c.sleeps) EXPECT_NEAR(s, k.period - 0.002, 1e-9);
    }
}

TEST(FramePacer, NeverDelaysFramesThatVsyncOrSlownessAlreadyHeldBack) {
    FakeClock c;
    FramePacer p(c, 60.0);
    Frames(c, p, 60, 1.0 / 59.94);  // presenting waited for a 59.94 Hz display
    Frames(c, p, 30, 0.05);         // slow frames
    EXPECT_TRUE(c.sleeps.empty());
    // A late frame does not make the next ones rush: the following slot starts from it.
    c.now += 0.1;
    p.EndFrame();
    double late = c.now;
    auto ends = Frames(c, p, 3, 0.001);
    EXPECT_NEAR(ends[0] - late, 1.0 / 60.0, 1e-9);
    EXPECT_NEAR(ends[1] - ends[0], 1.0 / 60.0, 1e-9);
    EXPECT_NEAR(ends[2] - ends[1], 1.0 / 60.0, 1e-9);
}

TEST(FramePacer, AnOversleepPastTheNextSlotStartsAfreshAndTheRateCanChange) {
    FakeClock c;
    c.oversleep = 0.03;  // a busy machine wakes the thread late
    FramePacer p(c, 60.0);
    auto ends = Frames(c, p, 5, 0.001);
    for (size_t i = 1; i < ends.size(); ++i) EXPECT_GE(ends[i] - ends[i - 1], 1.0 / 60.0);
    c.oversleep = 0.0;
    p.SetRefreshRate(30.0);
    EXPECT_DOUBLE_EQ(p.period(), 1.0 / 30.0);
    Frames(c, p, 2, 0.001);  // one frame to settle on the new slot length
    ends = Frames(c, p, 3, 0.001);
    EXPECT_NEAR(ends[2] - ends[1], 1.0 / 30.0, 1e-9);
}
