// Where the game finds its content: the search order, the installed layout, and the run that
// finds nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/paths.h"
#include "game/replay/session.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;

namespace {

fs::path Scratch(const std::string& name) {
    fs::path d = fs::path(testing::TempDir()) / ("content-search-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

void MakeContent(const fs::path& dir) {
    fs::create_directories(dir);
    std::ofstream(dir / "level_script.csv") << "1,2\n";
}

struct Case {
    const char* name;
    const char* env;         // relative to the scratch folder; nullptr: unset
    const char* exe;         // the executable, relative to the scratch folder
    const char* built;       // the build tree's content, relative; "" for none
    std::vector<const char*> content;  // folders that hold a level script
    std::vector<const char*> bare;     // folders without one
    const char* found;       // expected, relative; "" for none
    std::vector<const char*> tried;
};

}  // namespace

TEST(ContentSearch, LooksInOrderAndTakesTheFirstFolderWithContent) {
    const Case cases[] = {
        {"env wins", "mine", "usr/games/velmora", "src/content", {"usr/games/content", "src/content"}, {"mine"}, "mine", {"mine"}},
        {"env naming nothing stops there", "gone", "usr/games/velmora", "src/content", {"src/content"}, {}, "", {"gone"}},
        {"beside the executable", nullptr, "opt/velmora/velmora", "src/content",
         {"opt/velmora/content", "opt/share/games/velmora", "src/content"}, {}, "opt/velmora/content",
         {"opt/velmora/content"}},
        {"installed layout", nullptr, "usr/games/velmora", "src/content", {"usr/share/games/velmora", "src/content"}, {},
         "usr/share/games/velmora", {"usr/games/content", "usr/share/games/velmora"}},
        {"build tree last", nullptr, "build/velmora", "src/content", {"src/content"}, {"build/content"}, "src/content",
         {"build/content", "share/games/velmora", "src/content"}},
        {"nothing", nullptr, "usr/games/velmora", "", {}, {"usr/games/content"}, "",
         {"usr/games/content", "usr/share/games/velmora"}},
    };
    fs::path root = Scratch("order");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path base = root / std::to_string(&c - cases);
        for (const char* d : c.content) MakeContent(base / d);
        for (const char* d : c.bare) fs::create_directories(base / d);
        std::string env = c.env ? (base / c.env).string() : "";
        auto s = engine::FindContent(c.env ? env.c_str() : nullptr, base / c.exe,
                                     *c.built ? base / c.built : fs::path());
        EXPECT_EQ(s.found, *c.found ? (base / c.found) : fs::path());
        ASSERT_EQ(s.tried.size(), c.tried.size());
        for (size_t i = 0; i < c.tried.size(); ++i) EXPECT_EQ(s.tried[i], base / c.tried[i]);
        if (s.found.empty()) {
            std::string m = engine::DescribeMissingContent(s);
            for (const fs::path& t : s.tried) EXPECT_NE(m.find(t.string()), std::string::npos) << m;
        }
    }
    fs::remove_all(root);
}

// The real executable, placed as a package installs it and as an unpacked folder, run from
// `/` with no VELMORA_CONTENT_DIR: it reports the content it found and that content's digest.
TEST(ContentSearch, TheExecutableFindsItsContentWhereverItIsPlaced) {
    fs::path root = Scratch("placed");
    const std::string digest = replay::ContentDigest(engine::ContentDir());
    struct Layout { const char* exe; const char* content; } layouts[] = {
        {"usr/games/velmora", "usr/share/games/velmora"},
        {"unpacked/velmora", "unpacked/content"},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.exe);
        fs::path exe = root / l.exe, content = root / l.content;
        fs::create_directories(exe.parent_path());
        fs::create_directories(content.parent_path());
        std::error_code ec;
        fs::create_hard_link(VELMORA_BINARY, exe, ec);
        if (ec) fs::copy_file(VELMORA_BINARY, exe);
        fs::copy(engine::ContentDir(), content, fs::copy_options::recursive);
        std::string cmd = "cd / && env -u VELMORA_CONTENT_DIR " + exe.string() + " --version";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        int st = pclose(p);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << out;
        EXPECT_EQ(out, "velmora " VELMORA_VERSION "\ncontent " + digest + " " + content.string() + "\n");
    }
    // Naming a folder that is not there is an error, not a quiet fall back to another content.
    std::string err;
    int rc = testing_support::RunApp("VELMORA_CONTENT_DIR=" + (root / "gone").string() + " " + VELMORA_BINARY + " --version", err);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find((root / "gone").string()), std::string::npos) << err;
    fs::remove_all(root);
}
