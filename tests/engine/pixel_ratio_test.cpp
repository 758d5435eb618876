#include "engine/platform/pixel_ratio.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using engine::PixelRatioGovernor;

namespace {
constexpr double kFast = 1.0 / 60.0, kSlow = 1.0 / 25.0;

// Feeds frames and returns the ratios it stepped to, in order.
std::vector<double> Feed(PixelRatioGovernor& g, int frames, double interval, double work) {
    std::vector<double> steps;
    for (int i = 0; i < frames; ++i)
        if (g.Frame(interval, work)) steps.push_back(g.ratio());
    return steps;
}
}  // namespace

TEST(PixelRatioGovernor, StepsDownOnlyWhileFillingIsWhatIsLate) {
    struct Case {
        const char* what;
        double device, interval, work;
        std::vector<double> steps;
    };
    const Case cases[] = {
        {"frames in time keep the device's ratio", 3.0, kFast, 0.004, {}},
        {"late frames with light work step to whole and half ratios", 3.0, kSlow, 0.004, {2.5, 2.0, 1.5, 1.0}},
        {"an odd device ratio lands on the half ratio below it", 2.625, kSlow, 0.002, {2.5, 2.0, 1.5, 1.0}},
        {"late frames the game's own work fills are not helped by fewer pixels", 3.0, kSlow, 0.03, {}},
        {"a device under one pixel per point is never pushed lower", 0.75, kSlow, 0.001, {}},
        {"a ratio between one and a half stops at one", 1.25, kSlow, 0.001, {1.0}},
    };
    for (const Case& c : cases) {
        PixelRatioGovernor g(c.device);
        EXPECT_EQ(Feed(g, 2000, c.interval, c.work), c.steps) << c.what;
        EXPECT_DOUBLE_EQ(g.deviceRatio(), c.device) << c.what;
    }
}

TEST(PixelRatioGovernor, JudgesAWholeWindowAfterSettling) {
    PixelRatioGovernor g(3.0);
    // A few late frames among many in time (a shader compiled, a level loaded) change nothing.
    for (int i = 0; i < 400; ++i) EXPECT_FALSE(g.Frame(i % 5 == 0 ? 0.2 : kFast, 0.002));
    EXPECT_EQ(g.ratio(), 3.0);
    // Frames skipped (a loading scene) are forgotten: the window starts again after them.
    Feed(g, int(PixelRatioGovernor::kWindow) - 1, kSlow, 0.002);
    g.Skip();
    EXPECT_TRUE(Feed(g, int(PixelRatioGovernor::kWindow) - 1, kSlow, 0.002).empty());
    EXPECT_EQ(Feed(g, 1, kSlow, 0.002), std::vector<double>{2.5});
    // Right after a step the canvas is resized: those frames are not judged.
    EXPECT_TRUE(Feed(g, int(PixelRatioGovernor::kSettle + PixelRatioGovernor::kWindow) - 1, kSlow, 0.002).empty());
    EXPECT_EQ(Feed(g, 1, kSlow, 0.002), std::vector<double>{2.0});
}

TEST(PixelRatioGovernor, ResetStartsFromTheNewDeviceRatio) {
    PixelRatioGovernor g(3.0);
    Feed(g, 500, kSlow, 0.002);
    EXPECT_EQ(g.ratio(), 1.0);
    g.Reset(2.0);
    EXPECT_EQ(g.ratio(), 2.0);
    EXPECT_EQ(Feed(g, int(PixelRatioGovernor::kWindow), kSlow, 0.002), std::vector<double>{1.5});
    // Nonsense from the page (no ratio, a broken interval) is taken as one pixel per point, or ignored.
    g.Reset(0.0);
    EXPECT_EQ(g.ratio(), 1.0);
    // A reload goes on from the ratio chosen before, within what the device allows.
    g.Reset(3.0);
    g.Resume(2.0);
    EXPECT_EQ(g.ratio(), 2.0);
    g.Resume(5.0);
    EXPECT_EQ(g.ratio(), 3.0);
    g.Resume(0.5);
    EXPECT_EQ(g.ratio(), 1.0);
    g.Resume(0.0);
    EXPECT_EQ(g.ratio(), 1.0);
    g.Reset(3.0);
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity()}) EXPECT_FALSE(g.Frame(bad, 0.0));
    EXPECT_EQ(g.ratio(), 3.0);
}
