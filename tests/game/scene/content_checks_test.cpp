// Every content file is checked when the game starts: a level script or arena table the game
// could not play, or a damaged file among those the main scene reads while it loads, stops
// start-up with one line naming the file and the field, and exit status 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "engine/core/paths.h"
#include "game/data/text_table.h"
#include "game/scene/content_error.h"
#include "game/scene/table_checks.h"

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// Fifteen columns, counted from 0 in the refusals: level is 0, k1 to k12 are 1 to 12, evolved is
// 13 and type is 14. The header is row 0, so the first level is row 1.
const std::string kHeader = "level,k1,k2,k3,k4,k5,k6,k7,k8,k9,k10,k11,k12,evolved,type\n";

// Stands in for the game's species lookup: 9 and 101 are known, 55 and 77 are not.
bool Known(int id) { return (id >= 1 && id <= 9) || (id >= 101 && id <= 109); }

// The field a refused table names, or "" when it is accepted.
std::string Refusal(const std::function<void(const game::TextTable&, const std::string&, const std::function<bool(int)>&)>& check,
                    const std::string& text) {
    // Building the table is inside the try as well. An exception of another type is not caught
    // here and fails the test that called.
    try {
        check(game::TextTable(text), "table.csv", Known);
    } catch (const content::ContentError& e) {
        EXPECT_EQ(e.file, "table.csv");
        return e.field;
    }
    return "";
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(LevelScriptCheck, RefusesRowsTheGameCouldNotPlay) {
    // The second row holds -1 and 0 as kinds and still passes, though Known refuses both, so the
    // check does not put those two cells to it.
    const std::string ok1 = "1,1,2,,,,,,,,,,,0,0\n", ok2 = "2,3,-1,0,,,,,,,,,,1,1\n";
    struct Case { const char* what; std::string text; const char* field; };
    // The first fault is the one reported: several refused scripts also end in a line feed, which
    // alone would be refused as an empty extra row, yet the earlier cell is named. Type 1 is
    // accepted in ok2 because a row follows it, and refused at column 14 when it is the last row.
    const Case cases[] = {
        {"a good script", kHeader + ok1 + ok2 + "3,101,,,,,,,,,,,,,0", ""},
        {"a line feed at the end", kHeader + ok1 + "2,4,,,,,,,,,,,,0,0\n", "row 3"},
        {"carriage returns", kHeader + "1,1,,,,,,,,,,,,0,0\r\n2,2,,,,,,,,,,,,0,0\r", ""},
        {"an unknown species", kHeader + ok1 + "2,3,77,,,,,,,,,,,0,0\n", "row 2 column 2"},
        {"a kind that is no number", kHeader + "1,x7,,,,,,,,,,,,0,0\n", "row 1 column 1"},
        {"no kind at all", kHeader + ok1 + "2,,,0,,,,,,,,,,0,0\n", "row 2"},
        {"type 3", kHeader + ok1 + "2,1,,,,,,,,,,,,0,3\n" + ok1, "row 2 column 14"},
        {"type -1", kHeader + ok1 + "2,1,,,,,,,,,,,,0,-1\n" + ok1, "row 2 column 14"},
        {"no type", kHeader + ok1 + "2,1,,,,,,,,,,,,0,\n" + ok1, "row 2 column 14"},
        {"an evolved count beyond a wave", kHeader + "1,1,,,,,,,,,,,,40,0\n", "row 1 column 13"},
        {"an empty row", kHeader + ok1 + "\n" + ok1, "row 2"},
        {"a short row", kHeader + ok1 + "2,1,2,0,0\n", "row 2"},
        {"a row of 16 cells", kHeader + "1,1,,,,,,,,,,,,0,0,9\n", "row 1"},
        {"a last row that is a boss level", kHeader + ok1 + "2,1,,,,,,,,,,,,0,1", "row 2 column 14"},
        {"nothing but the header", kHeader, "(file)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Refusal(scene::CheckLevelScript, c.text), c.field) << c.what;
}

TEST(ArenaTableCheck, RefusesRecordsTheArenaCouldNotRead) {
    const std::string head = "rank,avatar,name,m1,m2,m3,m4,m5,point\n";
    // The second record has no line feed, since one at the end of the text counts as a further
    // row. Columns start at 0 here too: rank is 0, m1 to m5 are 3 to 7 and point is 8, so the 55
    // in m5 is reported at column 7.
    const std::string r1 = "1,3,Ana,1,2,3,4,5,900\n", r2 = "2,4,Bo,101,2,3,4,5,800";
    struct Case { const char* what; std::string text; const char* field; };
    const Case cases[] = {
        {"a good table", head + r1 + r2, ""},
        {"a line feed at the end", head + r1 + r2 + "\n", "row 3"},
        {"ranks out of order", head + "2,4,Bo,1,2,3,4,5,800\n" + r1, "row 1 column 0"},
        {"an unknown monster", head + r1 + "2,4,Bo,1,2,3,4,55,800", "row 2 column 7"},
        {"points that are no number", head + r1 + "2,4,Bo,1,2,3,4,5,many", "row 2 column 8"},
        {"a short record", head + r1 + "2,4,Bo,1,2", "row 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Refusal(scene::CheckArenaTable, c.text), c.field) << c.what;
}

// The game binary on a copy of the content with one file spoilt: exit 1 and one line on stderr
// that names the file and the field.
TEST(ContentAtStartUp, EveryDamagedFileStopsTheGameWithOneLine) {
    // The file is relative to the content folder, spoil turns its whole text into the damaged
    // text, and field is what the message must name, with "(file)" where the fault belongs to no
    // single field.
    struct Case {
        const char* file;
        std::function<std::string(std::string)> spoil;
        const char* field;
    };
    auto half = [](std::string t) { return t.substr(0, t.size() / 2); };
    // Changes the first match, or returns the text as it was when there is none; the ASSERT_NE in
    // the loop then stops the test instead of running the game on good content.
    auto replace = [](const char* from, const char* to) {
        return [=](std::string t) {
            auto at = t.find(from);
            return at == std::string::npos ? t : t.replace(at, std::strlen(from), to);
        };
    };
    // The fieldOfView case keeps the JSON well formed: the key gets the string "wide" and its old
    // value moves to a new key "x", so only the type is wrong. In the level script, 999 is written
    // in front of the first kind of level 5, which is row 5 column 1.
    const Case cases[] = {
        {"avatar.json", half, "(file)"},
        {"environment.json", half, "(file)"},
        {"ui.json", half, "(file)"},
        {"results.json", half, "(file)"},
        {"avatar.json", replace("\"fieldOfView\"", "\"fieldOfView\": \"wide\", \"x\""), "fieldOfView"},
        {"level_script.csv", replace("\n5,", "\n5,999"), "row 5 column 1"},
        {"arena_names.txt", [](std::string) { return std::string(); }, "(file)"},
        {"arena_names.txt", [](std::string t) { return "\xff\xfe" + t; }, "(file)"},
        {"arena_names.txt", [](std::string t) { return std::string(5 << 20, 'a') + "\n" + t; }, "(file)"},
        {"arena_names.txt", [](std::string t) { return t.substr(0, t.find('\n') + 1); }, "(file)"},
        {"arena_names.txt", [](std::string t) { return "Bo\x1b[2J\n" + t.substr(t.find('\n') + 1); }, "line 1"},
        {"fonts/DejaVuSans.ttf", [](std::string) { return std::string(); }, "(file)"},
        {"fonts/DejaVuSans-Bold.ttf", [](std::string) { return std::string("not a font at all"); }, "(file)"},
        {"gloves.json", [](std::string t) {
             auto j = nlohmann::json::parse(t);
             // A copy, taken before the array is emptied. All 100 entries repeat one from the file
             // itself, so the number of them is the fault and not their contents.
             auto one = j["gloves"][0];
             j["gloves"] = nlohmann::json::array();
             for (int i = 0; i < 100; ++i) j["gloves"].push_back(one);
             return j.dump();
         }, "gloves"},
        {"catalogue.json", [](std::string t) { return t.replace(t.rfind('}'), 1, ", \"deep\": " + std::string(100, '[') + std::string(100, ']') + "}"); }, "deep"},
        {"ui.json", [](std::string t) {
             // Builds 20000 zeros, the first one and 19999 more, and puts them in as a new member
             // before the last closing brace, so the file still parses.
             std::string many = "0";
             for (int i = 1; i < 20000; ++i) many += ",0";
             return t.replace(t.rfind('}'), 1, ", \"many\": [" + many + "]}");
         }, "many"},
        {"maps/maps.txt", [](std::string t) { return "../catalogue.json\n" + t; }, "line 1"},
        {"maps/maps.txt", [](std::string t) { return t + "meadow.json\n"; }, "line 14"},
    };
    const fs::path base = fs::path(testing::TempDir()) / ("velmora-content-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh copy for each case keeps earlier damage, and data written by an earlier run, out
        // of this one.
        fs::remove_all(base);
        fs::create_directories(base);
        fs::copy(engine::ContentDir(), base / "content", fs::copy_options::recursive);
        const fs::path file = base / "content" / c.file;
        std::string before = Read(file), after = c.spoil(before);
        ASSERT_NE(after, before);
        // The stream closes at the end of this statement, so the damaged file is complete on disk
        // before the game starts.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << after;
        const fs::path err = base / "stderr.txt";
        // The variable in front of the command applies to this one run and points it at the copy.
        // Standard output is dropped; standard error goes to a file so its lines can be counted.
        std::string cmd = "VELMORA_CONTENT_DIR=" + (base / "content").string() + " " + VELMORA_BINARY +
                          " --headless --frames 200 --data-dir " + (base / "data").string() + " >/dev/null 2>" + err.string();
        int st = std::system(cmd.c_str());
        // std::system returns a wait status, and WEXITSTATUS means something only after a normal
        // exit. A game killed by a signal fails here, or below if the shell turns the signal into
        // a code above 128.
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 1);
        std::string text = Read(err);
        // Counts line feeds, so a second line fails, and so does a message that is not ended by
        // one.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find(c.file), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("field '") + c.field), std::string::npos) << text;
    }
    fs::remove_all(base);
}

// Every file the game reads from its content is needed: without any one of them the game does
// not start, and says which.
TEST(ContentAtStartUp, EveryFileItReadsMustBeThere) {
    const fs::path base = fs::path(testing::TempDir()) / ("velmora-content-gone-" + std::to_string(::getpid()));
    // Paths are kept relative to the content folder so that the same path can be removed from the
    // copy. LICENSE is left out because the game is not expected to miss it.
    std::vector<fs::path> files;
    for (auto& e : fs::recursive_directory_iterator(engine::ContentDir()))
        if (e.is_regular_file() && e.path().filename() != "LICENSE") files.push_back(fs::relative(e.path(), engine::ContentDir()));
    // Guards against a wrong or nearly empty content folder, where the loop below would pass
    // having tried little or nothing.
    ASSERT_GT(files.size(), 25u);
    for (const fs::path& gone : files) {
        SCOPED_TRACE(gone.string());
        fs::remove_all(base);
        fs::create_directories(base);
        // The whole content is copied again on each pass, so exactly one file is missing at a
        // time.
        fs::copy(engine::ContentDir(), base / "content", fs::copy_options::recursive);
        fs::remove(base / "content" / gone);
        const fs::path err = base / "stderr.txt";
        std::string cmd = "VELMORA_CONTENT_DIR=" + (base / "content").string() + " " + VELMORA_BINARY +
                          " --headless --frames 10 --data-dir " + (base / "data").string() + " >/dev/null 2>" + err.string();
        int st = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 1);
        std::string text = Read(err);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        // Looks for the bare file name, without its folder, unlike the damaged-file test, which
        // wants the relative path.
        EXPECT_NE(text.find(gone.filename().string()), std::string::npos) << text;
    }
    fs::remove_all(base);
}
