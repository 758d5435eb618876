// Work queued for spare time: in order, a budget's worth a call (at least one job), jobs they
// queue left for the next call, a failing job dropped with a log line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/spare_time.h"
#include "tests/support/harness.h"

namespace spare = engine::spare;

namespace {
struct CleanQueue : ::testing::Test {
    void SetUp() override { spare::Clear(); }
    void TearDown() override { spare::Clear(); }
};
}  // namespace

TEST_F(CleanQueue, JobsRunInOrderAtLeastOneACallAndWhatTheyQueueWaits) {
    std::vector<std::string> ran;
    spare::Post([&] { ran.push_back("a"); });
    spare::Post([&] {
        ran.push_back("b");
        spare::Post([&] { ran.push_back("queued by b"); });
    });
    spare::Post([&] { ran.push_back("c"); });
    spare::Post(nullptr);  // nothing to do: not queued
    EXPECT_EQ(spare::Pending(), 3u);

    EXPECT_EQ(spare::Run(0.0), 2u);  // no time to spare still does one
    EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
    EXPECT_EQ(spare::Run(1e9), 1u);  // everything queued before the call, not what b queued
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(spare::Run(1e9), 0u);
    EXPECT_EQ(ran.back(), "queued by b");
    EXPECT_EQ(spare::Run(1e9), 0u);  // an empty queue is fine
}

TEST_F(CleanQueue, AFailingJobIsLoggedAndTheOthersGoOn) {
    testing_support::LogCapture logs;
    int after = 0;
    spare::Post([] { throw std::runtime_error("disk gone"); });
    spare::Post([&] { ++after; });
    EXPECT_EQ(spare::Run(1e9), 0u);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(logs.Count("disk gone"), 1);

    spare::Post([&] { ++after; });
    spare::Clear();
    EXPECT_EQ(spare::Run(1e9), 0u);
    EXPECT_EQ(after, 1);
}
