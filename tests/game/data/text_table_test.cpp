#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "game/data/text_table.h"
#include "tests/support/harness.h"

using game::ReadFloat;
using game::ReadInt;
using game::ReadString;
using game::TextTable;

TEST(TextTable, ReadIntFollowsTheCellRules) {
    struct Case {
        const char* cell;
        int expected;
    };
    const Case cases[] = {
        {"", -1},
        {"12", 12},
        {" 12", 12},
        {"12\r", 12},        // a carriage return stays in the last cell and is white space
        {"\t-7 ", -7},
        {"+3", 3},
        {"ab", 14030},       // "1403b" is no number
        {"a5", 14035},       // "1403" and the last character
        {"x7", 14037},
        {"1.5", 14035},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648},
        {"2147483648", 14038},  // out of range: the fallback
        {"--1", 14031},
        {"9 ", 9},
        {"ab ", 1403},       // "1403 " parses
        {"é", 14030},
        {" ", 1403},         // white space only is no number; "1403 " is
    };
    for (const Case& c : cases) {
        TextTable t(std::string("h\nx,") + c.cell);
        EXPECT_EQ(ReadInt(t, 1, 1), c.expected) << "cell \"" << c.cell << "\"";
    }
}

TEST(TextTable, ReadFloatAndReadString) {
    TextTable t("a,b,c,d\n1.25,,  Zoé ,-2e1\r");
    EXPECT_FLOAT_EQ(ReadFloat(t, 1, 0), 1.25f);
    EXPECT_FLOAT_EQ(ReadFloat(t, 1, 3), -20.0f);
    EXPECT_FLOAT_EQ(ReadFloat(t, 1, 1), -1.0f);
    EXPECT_FLOAT_EQ(ReadFloat(t, 0, 0), 14030.0f);
    EXPECT_EQ(ReadString(t, 1, 1), "Waiting For Name");
    EXPECT_EQ(ReadString(t, 1, 2), "  Zoé ");  // not trimmed
    EXPECT_EQ(ReadString(t, 1, 3), "-2e1\r");
}

TEST(TextTable, RowsSplitOnLineFeedsOnlyAndKeepEmptyRows) {
    TextTable t("h\n\n1,2\n");
    EXPECT_EQ(t.RowCount(), 4);  // header, empty row, data row, empty row after the final line feed
    EXPECT_EQ(ReadInt(t, 1, 0), -1);
    EXPECT_EQ(ReadInt(t, 2, 1), 2);
    TextTable arena("rank,name\n1,A\n2,B");
    EXPECT_EQ(arena.RowCount(), 3);
}

TEST(TextTable, ReadsPastTheEndFallBackInsteadOfFailing) {
    testing_support::LogCapture log;
    TextTable t("h\n1,10\n2,20\n");  // trailing line feed: the empty row does not stand in
    EXPECT_EQ(ReadInt(t, 9, 1), 20);
    EXPECT_EQ(ReadInt(t, 500, 0), 2);
    EXPECT_EQ(ReadInt(t, 1, 7), -1);    // missing cell reads as empty
    EXPECT_EQ(ReadString(t, 1, 7), "Waiting For Name");
    EXPECT_EQ(log.Count("last row"), 1);  // one warning per table
    EXPECT_EQ(log.Count("no cell"), 1);
}

TEST(RandomPicks, WeightedPickTiesGoToTheFirstEntry) {
    const int rates[] = {50, 50};
    for (int x = 0; x < 100; ++x) EXPECT_EQ(game::PickWeighted(rates, x), x <= 50 ? 0 : 1) << x;
    const int withZero[] = {0, 10};
    EXPECT_EQ(game::PickWeighted(withZero, 0), 0);
    EXPECT_EQ(game::PickWeighted(withZero, 1), 1);
    EXPECT_EQ(game::PickWeighted({}, 0), -1);

    engine::Random rng(3);
    int counts[3] = {};
    const int weights[] = {30, 60, 10};
    for (int i = 0; i < 20000; ++i) counts[game::Random(weights, rng)]++;
    EXPECT_NEAR(counts[0] / 20000.0, 0.30, 0.02);
    EXPECT_NEAR(counts[1] / 20000.0, 0.60, 0.02);
    EXPECT_NEAR(counts[2] / 20000.0, 0.10, 0.02);
}

TEST(RandomPicks, RandomByPercentBounds) {
    engine::Random rng(11);
    int hits = 0;
    for (int i = 0; i < 10000; ++i) {
        EXPECT_FALSE(game::RandomByPercent(0, rng));
        EXPECT_TRUE(game::RandomByPercent(100, rng));
        hits += game::RandomByPercent(20, rng);
    }
    EXPECT_NEAR(hits / 10000.0, 0.20, 0.02);
}
