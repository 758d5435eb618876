// The shipped content keeps the promises the game code relies on.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "game/data/catalogue.h"
#include "game/data/static_string.h"
#include "game/data/text_table.h"

namespace fs = std::filesystem;
using game::ReadInt;

namespace {

// Names are resolved under VELMORA_CONTENT_DIR, a path fixed at build time, so the tests do not
// depend on the working directory.
fs::path Content(const char* name) { return fs::path(VELMORA_CONTENT_DIR) / name; }

// Binary mode keeps line endings byte for byte, so checks on the last character see what is really
// in the file. A file that cannot be opened gives an empty string here, not a failure.
std::string Text(const char* name) {
    std::ifstream in(Content(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The catalogue is loaded on first use and then shared by the tests of this process. A failed load
// marks the test that asked first as failed and leaves an empty catalogue, so later tests still
// get a valid reference and fail in their own checks.
const game::Catalogue& Cat() {
    static game::Catalogue cat = [] {
        std::string error;
        auto c = game::LoadCatalogue(Content("catalogue.json"), &error);
        EXPECT_TRUE(c) << error;
        return c.value_or(game::Catalogue{});
    }();
    return cat;
}

}  // namespace

TEST(Content, CatalogueHasTheEvolutionChainsInCatalogueOrder) {
    const auto& s = Cat().species;
    ASSERT_EQ(s.size(), 210u);
    // Position i must hold ID i + 1, so a species with ID 7 sits at index 6.
    for (int i = 0; i < 210; ++i) EXPECT_EQ(s[size_t(i)].ID, i + 1) << "catalogue position " << i;
    std::set<std::string> names;
    for (const auto& sp : s) {
        // IDs up to 110 evolve into ID + 100 and the rest end their chain with -1. Species 5
        // becomes 105 and then 205, while 11 becomes 111 and stops there.
        int expectEvolve = sp.ID <= 110 ? sp.ID + 100 : -1;
        EXPECT_EQ(sp.IDMonsterEvolve, expectEvolve) << sp.ID;
        EXPECT_TRUE(names.insert(sp.monsterName).second) << "duplicate name " << sp.monsterName;
        EXPECT_FALSE(sp.monsterName.empty());
        EXPECT_TRUE(sp.world.size() == 1 || sp.world.size() == 2) << sp.ID;
        // The flag and the reach must agree: 5.0 and up is ranged, anything below is not.
        if (sp.ranged) EXPECT_GE(sp.attackZone, 5.0f) << sp.ID;
        else EXPECT_LT(sp.attackZone, 5.0f) << sp.ID;
        EXPECT_GT(sp.moveSpeed, 0);
        EXPECT_GT(sp.scaleIndex, 0);
        EXPECT_GT(sp.scanPlayerZone, 6.0f);
        EXPECT_GT(sp.maxHealth, 0);
        EXPECT_GT(sp.dmg, 0);
        // An evolution keeps its worlds and is strictly better in health, damage and size. The
        // ASSERT ends the test on an unknown target, before the pointer is used.
        if (sp.IDMonsterEvolve > 0) {
            const game::SpeciesData* next = Cat().Find(sp.IDMonsterEvolve);
            ASSERT_TRUE(next);
            EXPECT_EQ(next->world, sp.world) << sp.ID;
            EXPECT_GT(next->maxHealth, sp.maxHealth) << sp.ID;
            EXPECT_GT(next->dmg, sp.dmg) << sp.ID;
            EXPECT_GT(next->scaleIndex, sp.scaleIndex) << sp.ID;
        }
    }
    for (int w = 0; w < 3; ++w) {
        int n = 0;
        // A species of two worlds is counted in both, so the three totals may add up to more than
        // 210.
        for (const auto& sp : s) n += sp.InWorld(w);
        EXPECT_GE(n, 45) << "world " << w;
    }
}

// Numbers that do not fit their field are refused with a reason, never converted.
TEST(Content, CatalogueEntriesWithNumbersOutOfRangeAreRefused) {
    // This is the tail of a species object. It has no opening brace and no ID, so that a case can
    // put its own start in front of it.
    const std::string good =
        R"("world": [0], "moveSpeed": 3, "scaleIndex": 1, "scanPlayerZone": 8, "attackZone": 2, "dmg": 5, "maxHealth": 50)";
    std::string error;
    // The same tail parses with a valid ID, which shows that the refusals below come from the
    // changed number alone.
    ASSERT_TRUE(game::ParseCatalogue(R"({"species": [{"ID": 1, )" + good + "}]}", &error)) << error;
    // The cases cover a huge float, 2 to the 40th (0 if cut to 32 bits), a string, a boolean, a
    // fraction and a number nested inside another object.
    for (const char* bad : {R"("ID": 1.2e87, )", R"("ID": 1099511627776, )", R"("ID": "1", )", R"("ID": true, )",
                            R"("ID": 1, "IDMonsterEvolve": 3.5, )", R"("ID": 1, "look": {"eyes": 1e300}, )"}) {
        // Cleared so that a reason left by the previous case cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(game::ParseCatalogue(R"({"species": [{)" + std::string(bad) + good + "}]}", &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    for (const char* field : {"\"maxHealth\": 50", "\"dmg\": 5"}) {
        std::string huge = good;
        const std::string f = field;
        // Keeps the name and colon and swaps the value, so "dmg": 5 becomes "dmg": 1e308. That
        // number is finite as a double but too large for a float or a 32-bit integer.
        huge.replace(huge.find(f), f.size(), f.substr(0, f.find(':') + 1) + " 1e308");
        EXPECT_FALSE(game::ParseCatalogue(R"({"species": [{"ID": 1, )" + huge + "}]}", &error)) << field;
    }
}

// Row 0 is the header, so row n describes level n and the last level is the row count less one.
TEST(Content, LevelScriptFollowsTheBossRhythm) {
    std::string text = Text("level_script.csv");
    game::TextTable t(text);
    ASSERT_GE(t.RowCount(), 470);
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(game::ReadString(t, 0, 0), "level");
    const int last = t.RowCount() - 1;
    // Column 14 holds the level type, which the last loop limits to 0, 1 or 2.
    auto type = [&](int n) { return ReadInt(t, n, 14); };
    EXPECT_EQ(type(466), 0);
    for (int n : {3, 6, 9, 12, 15}) EXPECT_EQ(type(n), 1) << n;
    for (int n : {16, 29}) EXPECT_EQ(type(n), 2) << n;
    for (int n : {3, 6, 9, 12, 16, 15, 19, 32, 22, 25, 28}) EXPECT_NE(type(n), 0) << "damage-table level " << n;
    // Every four consecutive levels form one of the home screen's marker patterns.
    auto pattern = [](int a, int b, int c, int d) {
        // The accepted windows are 0010, 0012, 0100, 0120, 1001, 1200 and 2001. Neighbouring
        // windows share three levels, so one limits the next: 0012 can only be followed by 0120,
        // then 1200, then 2001.
        return (a == 0 && b == 0 && c == 1 && (d == 0 || d == 2)) || (a == 0 && b == 1 && (c == 0 || c == 2) && d == 0) ||
               (a == 1 && b == 0 && c == 0 && d == 1) || (a == 1 && b == 2 && c == 0 && d == 0) ||
               (a == 2 && b == 0 && c == 0 && d == 1);
    };
    for (int n = 1; n + 3 <= last; ++n)
        EXPECT_TRUE(pattern(type(n), type(n + 1), type(n + 2), type(n + 3))) << "levels " << n << " to " << n + 3;
    for (int n = 1; n <= last; ++n) EXPECT_TRUE(type(n) >= 0 && type(n) <= 2) << n;
}

TEST(Content, LevelScriptKindsGrowAndExist) {
    game::TextTable t(Text("level_script.csv"));
    const int last = t.RowCount() - 1;
    int prevEvolved = 0;
    double earlyKinds = 0, lateKinds = 0;
    for (int n = 1; n <= last; ++n) {
        std::vector<int> kinds;
        for (int c = 1; c <= 12; ++c) {
            int id = ReadInt(t, n, c);
            if (id > 0) {
                EXPECT_TRUE(Cat().Find(id)) << "row " << n << " names unknown species " << id;
                kinds.push_back(id);
            } else {
                // An unused cell must hold exactly -1; a 0 or another negative number fails.
                EXPECT_EQ(id, -1) << "row " << n;
            }
        }
        EXPECT_FALSE(kinds.empty()) << "row " << n;
        if (n >= 3) {  // special worlds read row level + 2: each world needs one kind there
            for (int w = 0; w < 3; ++w) {
                bool found = false;
                // An unknown ID was already reported above, so here it is skipped instead of being
                // dereferenced.
                for (int id : kinds) found = found || (Cat().Find(id) && Cat().Find(id)->InWorld(w));
                EXPECT_TRUE(found) << "row " << n << " has no kind of world " << w;
            }
        }
        int evolved = ReadInt(t, n, 13);
        EXPECT_GE(evolved, prevEvolved) << "row " << n;
        // Column 13 starts at 0 in row 1 and climbs by at most one per row: 0, 0, 1, 2 passes, but
        // 0, 2 does not.
        EXPECT_LE(evolved - prevEvolved, 1) << "row " << n;
        prevEvolved = evolved;
        // The first and last 30 rows are summed over equal spans, so the totals compare directly.
        // With 60 kinds early, the end of the script needs at least 121.
        if (n <= 30) earlyKinds += double(kinds.size());
        if (n > last - 30) lateKinds += double(kinds.size());
        if (n <= 30) {
            for (int id : kinds) EXPECT_LE(id, 20) << "early level " << n << " uses a late species";
        }
    }
    EXPECT_EQ(ReadInt(t, 1, 13), 0);
    EXPECT_GT(lateKinds, earlyKinds * 2);
}

TEST(Content, ArenaTableHasOneHundredRecordsInRankOrder) {
    std::string text = Text("arena_top100.csv");
    EXPECT_NE(text.back(), '\n');
    game::TextTable t(text);
    ASSERT_EQ(t.RowCount(), 101);
    int prevPoint = 1 << 30;
    std::set<std::string> names;
    for (int r = 1; r <= 100; ++r) {
        EXPECT_EQ(ReadInt(t, r, 0), r);
        int avatar = ReadInt(t, r, 1);
        EXPECT_TRUE(Cat().Find(avatar)) << "rank " << r;
        EXPECT_TRUE(names.insert(game::ReadString(t, r, 2)).second);
        for (int c = 3; c <= 7; ++c) EXPECT_TRUE(Cat().Find(ReadInt(t, r, c))) << "rank " << r << " col " << c;
        int point = ReadInt(t, r, 8);
        // Each rank needs at least 3 points less than the one before: after 3000, the highest
        // value allowed is 2997.
        EXPECT_LT(point, prevPoint - 2) << "points fall with room between neighbours, rank " << r;
        prevPoint = point;
    }
    // prevPoint now holds the points of rank 100. 1749 is the top of the starting range that the
    // arena profile test in game_data_test.cpp checks.
    EXPECT_GT(prevPoint, 1749) << "a fresh player starts below rank 100";
}

TEST(Content, ArenaNamesAreTheCompiledTable) {
    std::string text = Text("arena_names.txt");
    std::vector<std::string> lines;
    size_t start = 0;
    // A name counts when a line break closes it, so this file has to end with one, unlike the two
    // CSV tables.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    ASSERT_EQ(lines.size(), 687u);
    std::set<std::string> unique(lines.begin(), lines.end());
    EXPECT_EQ(unique.size(), 687u);
    int accented = 0, apostrophe = 0, handles = 0, twoWords = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(game::StaticString::arenaName[i], lines[i]) << i;
        const std::string& n = lines[i];
        EXPECT_EQ(n.find(','), std::string::npos);
        EXPECT_FALSE(n.empty());
        // The cast matters where char is signed: a UTF-8 byte of an accented letter would be
        // negative and never reach 0x80. The same cast keeps isdigit within its allowed range.
        accented += std::any_of(n.begin(), n.end(), [](char c) { return uint8_t(c) >= 0x80; });
        apostrophe += n.find('\'') != std::string::npos;
        handles += !n.empty() && std::isdigit(uint8_t(n.back()));
        twoWords += n.find(' ') != std::string::npos;
    }
    EXPECT_GT(accented, 20);
    EXPECT_GT(apostrophe, 20);
    EXPECT_GT(handles, 100);
    EXPECT_GT(twoWords, 50);
}
