// The arena's ranking rules with fixed seeds: the hourly churn and its refresh window, the new
// occupant of a rank, the player's moves after wins and losses, and the opponent by rank.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "engine/core/random.h"
#include "engine/store/preference_store.h"
#include "game/data/data_dir.h"
#include "game/data/game_data.h"
#include "game/data/save_system.h"
#include "game/data/static_string.h"
#include "game/data/text_table.h"
#include "game/modes/arena_ranking.h"
#include "tests/support/scratch.h"

using game::ArenaData100;
using game::ArenaRanking;
using SS = game::StaticString;
using namespace std::chrono_literals;

namespace {

// A table of 100 records 10 points apart: rank r has 5000 - 10 r points and the team 1..5.
std::string Table() {
    // The gap of 10 leaves nine free totals between neighbours: ranks 49, 50 and 51 have 4510,
    // 4500 and 4490. The ends are 4990 at rank 1 and 4000 at rank 100.
    std::string t = "rank,avatar,name,m1,m2,m3,m4,m5,point";
    for (int r = 1; r <= 100; ++r)
        t += "\n" + std::to_string(r) + ",7,Name" + std::to_string(r) + ",1,2,3,4,5," + std::to_string(5000 - r * 10);
    return t;
}

class ArenaRankingTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::unique_ptr<engine::PreferenceStore> prefs;
    // The ranking draws from this very object, so a test can copy it to foresee the coming draws,
    // or reseed it to force them.
    engine::Random rng{17};
    // The clock handed to the data and the ranking returns this member, so time stands still
    // within a test and stamps can be compared exactly.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    std::optional<game::TextTable> table;
    std::unique_ptr<game::GameData> data;
    // Declared last and so destroyed first, before the data, generator and preferences it was
    // built on.
    std::unique_ptr<ArenaRanking> ranking;

    void SetUp() override {
        dir = testing_support::TestScratchPath("velmora-arena");
        // A directory left behind by an interrupted run would bring its old preferences and saved
        // table into this one.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        SS::Init(dir);
        prefs = engine::PreferenceStore::Open((dir / "prefs.sqlite").string());
        table.emplace(Table());
        auto clock = [this] { return now; };
        data = std::make_unique<game::GameData>(*prefs, rng, &*table, 10, clock);
        data->InitializationSave();
        ranking = std::make_unique<ArenaRanking>(*data, *prefs, rng, clock);
        prefs->SetString(SS::saveArenaName, "Me");
        prefs->SetInt(SS::saveAvatar, 42);
        // The team 11..15 shares no monster with the table's 1..5, so a record can be recognised
        // as the player's by its team as well as by its name.
        for (int i = 0; i < 5; ++i) prefs->SetInt(*ArenaRanking::TeamKey(i), 11 + i);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes the preferences alone. The table keeps its own record at that rank, which suits
    // players outside it and tests that must not create the table file.
    void Stand(int rank, int points) {
        prefs->SetInt(SS::saveArenaRank, rank);
        prefs->SetInt(SS::saveArenaPoint, points);
    }
    // Puts the player's record at `rank` as a move there would.
    void Seat(int rank, int points) {
        Stand(rank, points);
        data->SaveDataRankArena(rank, 42, "Me", 11, 12, 13, 14, 15, points);
    }
    int Rank() { return prefs->GetInt(SS::saveArenaRank); }
    int Points() { return prefs->GetInt(SS::saveArenaPoint); }
    // Loads the table anew on each call, so two results are independent snapshots. While no table
    // file has been saved, the records are those of Table().
    std::vector<ArenaData100> All() { return data->LoadAllDataRank(); }
    static ArenaData100 Record(int rank, std::array<int, 5> team, int points) {
        return ArenaData100{rank, 1, "R", team[0], team[1], team[2], team[3], team[4], points};
    }
};

// A rank's index is the rank less one, and equal points count as a failure. The ASSERT leaves this
// helper alone, so a caller that must stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
void ExpectStrictlyFalling(const std::vector<ArenaData100>& t) {
    ASSERT_EQ(t.size(), 100u);
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].rankArena, int(i) + 1);
        if (i > 0) {
            EXPECT_LT(t[i].pointArena, t[i - 1].pointArena) << "at rank " << i + 1;
        }
    }
}

}  // namespace

TEST_F(ArenaRankingTest, RefreshChurnsOnlyWhenTheHoursComponentIsAtLeastOne) {
    struct Case {
        std::chrono::minutes since;
        bool churns;
    };
    // Whole days are dropped before the hours are looked at: 70 min is 1 h 10 min and churns, 24 h
    // 30 min is one day and 0 h and does not, 25 h 5 min is one day and 1 h and does.
    const Case cases[] = {{30min, false}, {70min, true}, {24h + 30min, false}, {25h + 5min, true}};
    for (const Case& c : cases) {
        // With the file gone before each case, its presence afterwards shows whether this case
        // churned.
        std::filesystem::remove(SS::pathSaveArenaRank);
        prefs->SetString(SS::saveLastRefreshRank, game::EncodeDateTimeText(now - c.since));
        std::string before = prefs->GetString(SS::saveLastRefreshRank);
        EXPECT_EQ(ranking->CheckAndRefreshArenaData(), c.churns) << c.since.count() << " min";
        EXPECT_EQ(game::SaveSystem::FileExists(SS::pathSaveArenaRank), c.churns) << "a churn writes the table";
        if (c.churns) EXPECT_EQ(prefs->GetString(SS::saveLastRefreshRank), game::EncodeDateTimeText(now));
        else EXPECT_EQ(prefs->GetString(SS::saveLastRefreshRank), before);
    }
    // 49 h 59 min is 2 days, 1 h and 59 min, so the component is 1 and neither 49 nor 2.
    EXPECT_EQ(ArenaRanking::HoursComponent(49h + 59min), 1);

    // A time ahead of the clock, or one that does not read, starts the hour again from now.
    for (std::string stored : {game::EncodeDateTimeText(now + 2h), std::string("not a time")}) {
        prefs->SetString(SS::saveLastRefreshRank, stored);
        EXPECT_FALSE(ranking->CheckAndRefreshArenaData());
        EXPECT_EQ(prefs->GetString(SS::saveLastRefreshRank), game::EncodeDateTimeText(now));
    }
}

TEST_F(ArenaRankingTest, AChurnRunsThreeToTenPassesAndNeverTouchesThePlayersRecord) {
    // 4980 is what rank 2 has in the table anyway, so seating the player keeps the points strictly
    // falling.
    Seat(2, 4980);
    std::map<int, int> passCounts;
    int changedElsewhere = 0;
    for (int k = 0; k < 200; ++k) {
        auto before = All();
        int passes = ranking->ArenaRefreshRank();
        passCounts[passes]++;
        auto after = All();
        int changed = 0;
        for (size_t i = 0; i < 100; ++i) changed += after[i] != before[i];
        // Fewer records than passes may change, since two passes can draw the same rank and a pass
        // on the player's rank writes nothing.
        EXPECT_LE(changed, passes);
        changedElsewhere += changed;
        // About one pass in 30 draws rank 2: 10 in 100 for the top band, then one of its three
        // ranks. With at least 600 passes in the loop the rule is put to the test some 20 times or
        // more.
        ASSERT_EQ(after[1], before[1]) << "rank 2 is the player's";
        ExpectStrictlyFalling(after);
    }
    EXPECT_GT(changedElsewhere, 0);
    EXPECT_EQ(passCounts.begin()->first, 3) << "at least three passes";
    EXPECT_LE(passCounts.rbegin()->first, 10);
}

TEST_F(ArenaRankingTest, APassOnThePlayersRankWritesNothingAndStillCounts) {
    // Foresee the first pass of the next churn and put the player there.
    engine::Random peek = rng;
    // These draws must follow the churn's own order: the number of passes, then a band draw from 0
    // to 99, then a rank in that band. Range leaves out its upper end, so this one gives 3 to 10.
    int bound = peek.Range(3, 11);
    int a = peek.Range(0, 100);
    // 1..10 selects ranks 1 to 3, 11..40 selects ranks 4 to 29, and the rest, 0 included, selects
    // ranks 30 to 100.
    int first = a >= 1 && a <= 10 ? peek.Range(1, 4) : a >= 11 && a <= 40 ? peek.Range(4, 30) : peek.Range(30, 101);
    ASSERT_GE(bound, 3);
    Seat(first, 5000 - first * 10);
    // Copied before the churn uses up any draws, so that the second churn can repeat them.
    engine::Random twin = rng;
    auto before = All();
    EXPECT_GE(ranking->ArenaRefreshRank(), 3);
    EXPECT_EQ(All()[size_t(first) - 1], before[size_t(first) - 1]);
    // The same draws with the player outside the table: that first pass writes.
    std::filesystem::remove(SS::pathSaveArenaRank);
    Stand(1000, 100);
    // Back to the state before the first churn, so its first pass draws the same rank again. Now
    // the player is not there and the record has to change.
    rng = twin;
    auto text = All();
    ranking->ArenaRefreshRank();
    EXPECT_NE(All()[size_t(first) - 1], text[size_t(first) - 1]);
}

TEST_F(ArenaRankingTest, NewOccupantKeepsTheEdgeMonstersAndMovesTheOthersByAtMostTwo) {
    auto t = All();
    std::set<int> seen3, seen208;
    for (int k = 0; k < 300; ++k) {
        // The first four lie so near an end that a move by two could leave 1..210 (2 - 2 = 0, 209
        // + 2 = 211), so they stay. 3 is the lowest that moves, giving 1 to 5.
        ArenaData100 n = ranking->NewOccupant(50, Record(50, {1, 2, 209, 210, 3}, 4500), t);
        EXPECT_EQ(n.monster1Arena, 1);
        EXPECT_EQ(n.monster2Arena, 2);
        EXPECT_EQ(n.monster3Arena, 209);
        EXPECT_EQ(n.monster4Arena, 210);
        seen3.insert(n.monster5Arena);
        // 208 is the highest that moves: 208 - 2 = 206 up to 208 + 2 = 210.
        ArenaData100 m = ranking->NewOccupant(50, Record(50, {208, 208, 208, 208, 208}, 4500), t);
        seen208.insert(m.monster1Arena);
        EXPECT_GE(m.avatarArena, 1);
        EXPECT_LE(m.avatarArena, 210);
        EXPECT_NE(m.nameArena, "R");
    }
    EXPECT_EQ(seen3, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(seen208, (std::set<int>{206, 207, 208, 209, 210}));
}

TEST_F(ArenaRankingTest, NewOccupantFillsAnEmptyPlaceByTheRankBand) {
    auto t = All();
    struct Band {
        int rank, lo, hi;
    };
    // The upper limits are exclusive: ranks 1 to 3 draw from 190..209 and the lower ranks from
    // 180..209. The cases stand on both sides of the border between ranks 3 and 4.
    for (Band b : {Band{100, 180, 210}, Band{31, 180, 210}, Band{30, 180, 210}, Band{4, 180, 210}, Band{3, 190, 210}, Band{1, 190, 210}}) {
        std::set<int> seen;
        for (int k = 0; k < 200; ++k) {
            // Both 0 and -1 count as an empty place, so all five monsters are drawn afresh.
            ArenaData100 n = ranking->NewOccupant(b.rank, Record(b.rank, {0, -1, 0, -1, 0}, t[size_t(b.rank) - 1].pointArena), t);
            for (int m : {n.monster1Arena, n.monster2Arena, n.monster3Arena, n.monster4Arena, n.monster5Arena}) {
                EXPECT_GE(m, b.lo) << "rank " << b.rank;
                EXPECT_LT(m, b.hi) << "rank " << b.rank;
                seen.insert(m);
            }
        }
        // 1000 monsters are drawn from 20 or 30 possible ones, so a narrower draw than the band
        // would show here.
        EXPECT_GT(seen.size(), 15u) << "rank " << b.rank;
    }
}

TEST_F(ArenaRankingTest, NewOccupantPointsLieStrictlyBetweenTheNeighbours) {
    auto t = All();  // rank r has 5000 - 10 r
    struct Case {
        int rank, lo, hi;  // the total is in [lo, hi]
    };
    // Rank 50 lies between 4490 and 4510. Rank 1 has just the 4980 below it and reaches 99 above
    // its old 4990. Rank 100 has just the 4010 above it and starts 100 below its old 4000.
    for (Case c : {Case{50, 4491, 4509}, Case{1, 4981, 5089}, Case{100, 3900, 4008}}) {
        std::set<int> seen;
        for (int k = 0; k < 2000; ++k) {
            int p = ranking->NewOccupant(c.rank, t[size_t(c.rank) - 1], t).pointArena;
            EXPECT_GE(p, c.lo) << "rank " << c.rank;
            EXPECT_LE(p, c.hi) << "rank " << c.rank;
            seen.insert(p);
        }
        EXPECT_TRUE(seen.count(c.lo) && seen.count(c.hi)) << "both ends are drawn at rank " << c.rank;
    }
    // The replaced record far beyond its one neighbour (the player's old copy after a climb
    // from 100, or a fall from 1): the 100 points next to that neighbour instead.
    struct Edge {
        int rank, replaced, lo, hi;
    };
    // Measured from the replaced 5005, rank 100 would start at 5005 - 100 = 4905, far above rank
    // 99's 4010. Measured from the neighbour it gets the 100 totals from 3909 to 4008.
    for (Edge e : {Edge{100, 5005, 3909, 4008}, Edge{1, 1200, 4981, 5080}}) {
        std::set<int> seen;
        for (int k = 0; k < 2000; ++k) seen.insert(ranking->NewOccupant(e.rank, Record(e.rank, {1, 1, 1, 1, 1}, e.replaced), t).pointArena);
        EXPECT_EQ(*seen.begin(), e.lo) << "rank " << e.rank;
        EXPECT_EQ(*seen.rbegin(), e.hi) << "rank " << e.rank;
    }
    // Neighbours with no room between them: the replaced record's points stay.
    t[48].pointArena = 4502;
    t[50].pointArena = 4501;
    // No whole number lies between 4501 and 4502, so 4777 is returned although it fits neither
    // neighbour. The changed t is a local copy, and the saved table is untouched.
    EXPECT_EQ(ranking->NewOccupant(50, Record(50, {1, 1, 1, 1, 1}, 4777), t).pointArena, 4777);
}

TEST_F(ArenaRankingTest, AWinAtRankOneKeepsTheRankAndLeavesTheRecord) {
    Seat(1, 5100);
    // The different name makes a rewrite visible: had the win saved the player's record again, it
    // would now read Me.
    data->SaveDataRankArena(1, 42, "Old me", 11, 12, 13, 14, 15, 5100);
    auto before = All();
    ranking->ApplyWin();
    EXPECT_EQ(Rank(), 1);
    EXPECT_GE(Points(), 5105);
    EXPECT_LE(Points(), 5110);
    EXPECT_EQ(All(), before);
}

TEST_F(ArenaRankingTest, AnOutsidePlayerReachingRankHundredsPointsEntersThere) {
    Stand(1500, 3995);  // rank 100 has 4000, rank 99 4010
    // A win adds 5 to 10 points, giving 4000 to 4005. Even the smallest gain is enough, since
    // equalling rank 100 counts as reaching it, and the largest stays below rank 99.
    ranking->ApplyWin();
    EXPECT_EQ(Rank(), 100);
    ArenaData100 r = All()[99];
    EXPECT_EQ(r.nameArena, "Me");
    EXPECT_EQ(r.avatarArena, 42);
    EXPECT_EQ(r.pointArena, Points());
    EXPECT_EQ((std::array{r.monster1Arena, r.monster2Arena, r.monster3Arena, r.monster4Arena, r.monster5Arena}),
              (std::array{11, 12, 13, 14, 15}));
    ExpectStrictlyFalling(All());
}

TEST_F(ArenaRankingTest, AnOutsidePlayerFarAboveTheTableClimbsToTheTopAndLeavesItWhole) {
    // 5200 points: far above rank 99's 4010, and above rank 1's 4990.
    Stand(1500, 5200);
    ranking->ApplyWin();
    EXPECT_EQ(Rank(), 1);
    auto t = All();
    ExpectStrictlyFalling(t);
    EXPECT_EQ(t[0].nameArena, "Me");
    EXPECT_LT(t[99].pointArena, 4010) << "rank 100 is not left with the player's entry copy";
    // A loss at the top keeps rank 1: rank 100's points stay far below.
    ranking->ApplyLoss();
    // The win gave 5205 to 5210 and a loss takes 3 to 6, so at least 5199 remain, still above the
    // other records.
    EXPECT_EQ(Rank(), 1);
    // Churns, wins and losses keep the table strictly falling, down to where the player falls out.
    engine::Random plan(99);
    // One step in ten churns, one wins and eight lose, which costs about 3 points a step. The way
    // down of some 1200 points takes roughly 420 steps, well within the limit.
    for (int step = 0; step < 1000 && Rank() <= 100; ++step) {
        int what = plan.Range(0, 10);
        if (what < 1) ranking->ArenaRefreshRank();
        else if (what < 2) ranking->ApplyWin();
        else ranking->ApplyLoss();
        if (step % 10 == 0 || Rank() > 100) {
            ASSERT_NO_FATAL_FAILURE(ExpectStrictlyFalling(All())) << "step " << step;
        }
    }
    EXPECT_GT(Rank(), 100) << "the player leaves at the bottom";
}

TEST_F(ArenaRankingTest, TheRefreshCheckMendsABottomRecordAboveRankNinetyNine) {
    // A table saved with the player's old copy left at rank 100 (5005 under rank 99's 4010).
    Stand(1, 5100);
    data->SaveDataRankArena(1, 42, "Me", 11, 12, 13, 14, 15, 5100);
    data->SaveDataRankArena(100, 42, "Me", 11, 12, 13, 14, 15, 5005);
    // With a stamp of now the hours component is 0, so a changed record comes from the mending and
    // not from a churn. The call returns false even though it mended the table.
    prefs->SetString(SS::saveLastRefreshRank, game::EncodeDateTimeText(now));  // no churn is due
    EXPECT_FALSE(ranking->CheckAndRefreshArenaData());
    auto t = All();
    ExpectStrictlyFalling(t);
    EXPECT_NE(t[99].nameArena, "Me");
    EXPECT_EQ(t[0].nameArena, "Me");
    // The player at rank 1 then loses and stays in the table.
    ranking->ApplyLoss();
    EXPECT_EQ(Rank(), 1);
}

TEST_F(ArenaRankingTest, AWinClimbsPastEveryRecordWithFewerOrEqualPoints) {
    // Seated with rank 60's own points to keep the table in order; after that only the stored
    // points rise, as if earned since the record was written.
    Seat(60, 4400);
    prefs->SetInt(SS::saveArenaPoint, 4455);  // after the win 4460..4465: past 59 (4410) .. 54 (4460)
    ranking->ApplyWin();
    int p = Points();
    // Equal points are enough to pass: 4460 takes rank 54 from its 4460, while rank 53 with 4470
    // stays ahead.
    int expected = p >= 4460 ? 54 : 55;
    EXPECT_EQ(Rank(), expected);
    auto t = All();
    EXPECT_EQ(t[size_t(expected) - 1].nameArena, "Me");
    EXPECT_NE(t[59].nameArena, "Me") << "the old rank has a new occupant";
    ExpectStrictlyFalling(t);
}

TEST_F(ArenaRankingTest, ThreeWinsAddingTwoThreeAndFiveMoveAnOutsidePlayerOneBandStep) {
    // A seed whose first three up-rank draws are 2, 3 and 5.
    uint64_t seed = 0;
    for (uint64_t s = 1; s < 100000 && !seed; ++s) {
        engine::Random r(s);
        int u[3];
        for (int& x : u) {
            // Each win draws its points first and its up-rank second. The points draw is thrown
            // away here but must be made, or the search would read the wrong numbers.
            r.Range(5, 11);
            x = r.Range(2, 6);
        }
        if (u[0] == 2 && u[1] == 3 && u[2] == 5) seed = s;
    }
    ASSERT_NE(seed, 0u);
    rng.Seed(seed);
    // Three wins add at most 30 points, far short of rank 100's 4000, so the rank can move by the
    // band step alone.
    Stand(1600, 1000);
    ranking->ApplyWin();
    EXPECT_EQ(prefs->GetInt(SS::saveUpRankPoint), 2);
    ranking->ApplyWin();
    EXPECT_EQ(prefs->GetInt(SS::saveUpRankPoint), 5);
    EXPECT_EQ(Rank(), 1600);
    ranking->ApplyWin();
    // 2 + 3 = 5 was not enough for a step; 5 + 5 = 10 is. The tally then starts from zero and the
    // rank improves by 5 to 10.
    EXPECT_EQ(prefs->GetInt(SS::saveUpRankPoint), 0);
    EXPECT_GE(Rank(), 1590);
    EXPECT_LE(Rank(), 1595);
    EXPECT_FALSE(game::SaveSystem::FileExists(SS::pathSaveArenaRank)) << "the table is not touched";
}

TEST_F(ArenaRankingTest, LossesOutsideTheTableMoveTheRankDownByTheBandStep) {
    Stand(300, 1000);
    prefs->SetInt(SS::saveUpRankPoint, -8);
    ranking->ApplyLoss();  // -8 - (2..5) < -9
    // Every possible draw ends between -10 and -13, so one loss is sure to cause the step, and the
    // tally is cleared without carrying the rest over.
    EXPECT_EQ(prefs->GetInt(SS::saveUpRankPoint), 0);
    EXPECT_GE(Rank(), 305);
    EXPECT_LE(Rank(), 310);
    EXPECT_LE(Points(), 997);
    EXPECT_GE(Points(), 994);
}

TEST_F(ArenaRankingTest, ALossBelowRankHundredsPointsLeavesTheTable) {
    Seat(60, 4400);
    prefs->SetInt(SS::saveArenaPoint, 4002);  // rank 100 has 4000
    // The loss leaves 3996 to 3999, under rank 100's 4000 whatever is drawn, so the player goes to
    // 101, just outside.
    ranking->ApplyLoss();
    EXPECT_EQ(Rank(), 101);
    auto t = All();
    EXPECT_NE(t[59].nameArena, "Me");
    EXPECT_GT(t[59].pointArena, t[60].pointArena);
    EXPECT_LT(t[59].pointArena, t[58].pointArena);
    for (const auto& r : t) EXPECT_NE(r.nameArena, "Me");
}

TEST_F(ArenaRankingTest, ALossInTheTableDropsPastEveryRecordWithMoreOrEqualPoints) {
    Seat(60, 4400);
    prefs->SetInt(SS::saveArenaPoint, 4326);  // after the loss 4320..4323: below 61 (4390) .. 68 (4320)
    ranking->ApplyLoss();
    // At 4320 the player ties with rank 68 and drops to it, as a tie counts against the loser. At
    // 4321 to 4323 only rank 67's 4330 is still ahead, so 67 is the place.
    int expected = Points() <= 4320 ? 68 : 67;
    EXPECT_EQ(Rank(), expected);
    auto t = All();
    EXPECT_EQ(t[size_t(expected) - 1].nameArena, "Me");
    ExpectStrictlyFalling(t);
}

TEST_F(ArenaRankingTest, TheOpponentComesFromANeighbouringRecordInTheTable) {
    struct Case {
        int rank, lo, hi;
    };
    for (Case c : {Case{1, 2, 3}, Case{2, 2, 3}, Case{100, 98, 99}, Case{99, 98, 99}, Case{50, 48, 52}}) {
        // Stand leaves the table's own records in place, so every opponent can be checked by the
        // name that belongs to its rank.
        Stand(c.rank, 4000);
        std::set<int> seen;
        for (int k = 0; k < 100; ++k) {
            ArenaRanking::Opponent o = ranking->LoadRedMonster(nullptr);
            seen.insert(o.recordRank);
            EXPECT_EQ(o.name, "Name" + std::to_string(o.recordRank));
            EXPECT_EQ(o.team, (std::vector<int>{1, 2, 3, 4, 5}));
        }
        EXPECT_EQ(*seen.begin(), c.lo) << "rank " << c.rank;
        EXPECT_EQ(*seen.rbegin(), c.hi) << "rank " << c.rank;
        EXPECT_EQ(int(seen.size()), c.hi - c.lo + 1) << "rank " << c.rank;
    }
}

TEST_F(ArenaRankingTest, TheOpponentOfAnOutsidePlayerIsDrawnByTheRankBand) {
    // Even IDs have an evolved form 100 above.
    auto evolved = [](int id) { return id % 2 == 0 ? id + 100 : 0; };
    Stand(2000, 1000);
    int empty = 0, places = 0, evolvedCount = 0;
    for (int k = 0; k < 2000; ++k) {
        auto o = ranking->LoadRedMonster(evolved);
        ASSERT_EQ(o.team.size(), 5u);
        // 0 means that no table record stands behind this opponent.
        EXPECT_EQ(o.recordRank, 0);
        EXPECT_FALSE(o.name.empty());
        for (int id : o.team) {
            ++places;
            if (id <= 0) {
                ++empty;
            } else if (id >= 100) {
                ++evolvedCount;
                EXPECT_LT(id - 100, 40);
            } else {
                EXPECT_LT(id, 40);
            }
        }
    }
    // The expected share is about 0.192 + 0.051 = 0.242. Over 10000 places the standard deviation
    // is near 0.0043, so the tolerance is about 3.5 deviations.
    EXPECT_NEAR(double(empty) / places, 19.0 / 99.0 + 75.0 / 99.0 / 15.0, 0.015) << "19/99 empty, and an ID 0 from [0, 15)";
    EXPECT_GT(evolvedCount, 0);

    Stand(300, 1000);
    std::set<int> seen;
    for (int k = 0; k < 2000; ++k) {
        auto o = ranking->LoadRedMonster(nullptr);
        ASSERT_EQ(o.team.size(), 5u);
        for (int id : o.team) {
            EXPECT_GE(id, 0);
            EXPECT_LE(id, 100);
            seen.insert(id);
        }
    }
    EXPECT_TRUE(seen.count(0)) << "only an ID of 0 leaves a place empty";
    // Unlike the upper limits of Range, 100 itself can be drawn.
    EXPECT_TRUE(seen.count(100));
}

TEST_F(ArenaRankingTest, AThousandMixedStepsKeepTheTableWhole) {
    engine::Random plan(2024);
    Stand(1450, 3950);
    int inTable = 0;
    for (int step = 0; step < 1000; ++step) {
        // Two steps in ten churn, five win and three lose, a gain of about 2.4 points a step. From
        // 3950 the player reaches rank 100's 4000 early in the walk.
        int what = plan.Range(0, 10);
        if (what < 2) ranking->ArenaRefreshRank();
        else if (what < 7) ranking->ApplyWin();
        else ranking->ApplyLoss();
        if (step % 50 == 49 || step == 999) {
            auto t = All();
            ExpectStrictlyFalling(t);
            if (Rank() <= 100) {
                ++inTable;
                EXPECT_EQ(t[size_t(Rank()) - 1].nameArena, "Me") << "step " << step;
            }
            int mine = 0;
            for (const auto& r : t) mine += r.nameArena == "Me";
            // A second record named Me would be an old copy left at a rank the player has moved
            // away from.
            EXPECT_EQ(mine, Rank() <= 100 ? 1 : 0) << "step " << step;
        }
    }
    EXPECT_GT(inTable, 3) << "the walk reaches the table";
}
