// The built-in player in the arena, as the program runs it: a fresh install plays the tutorial,
// then ten matches, one line each, and leaves save files that all read back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Runs the built program through a shell and judges it by its exit status and standard output.
// RunProgram appends that output to the caller's string and returns the exit status, or -1 when
// the pipe can't open or the shell ends without a normal exit. The first test parses the match
// lines, then feeds the save files left on disk back to the program; the second needs only the
// status.
int RunProgram(const std::string& cmd, std::string& out) {
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return -1;
    // A line longer than 511 characters arrives in pieces, which the appending joins again.
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

TEST(ArenaAutoplay, TenMatchesFromAFreshInstallPrintOneLineEachAndLeaveReadableSaves) {
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path dir = fs::path(testing::TempDir()) / ("velmora-arena-autoplay-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string out;
    int rc = RunProgram(std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + VELMORA_BINARY + " --headless --autoplay-arena 10 --data-dir " +
                     dir.string(),
                 out);
    ASSERT_EQ(rc, 0) << out;
    std::istringstream lines(out);
    std::string line;
    std::regex match(R"(match=(\d+) result=(won|lost) rank=(\d+) points=(-?\d+) time=\d+\.\d)");
    int n = 0, won = 0, lost = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, match)) {
            // Counting up before the comparison makes the match numbers run 1, 2, 3 with no gap or
            // repeat.
            EXPECT_EQ(std::stoi(m[1]), ++n);
            (m[2] == "won" ? won : lost)++;
        } else {
            // Any other line must equal the tally so far: after 7 wins and 3 losses, "arena: 7
            // won, 3 lost".
            EXPECT_EQ(line, "arena: " + std::to_string(won) + " won, " + std::to_string(lost) + " lost");
        }
    }
    EXPECT_EQ(n, 10);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".velmora") continue;
        ++files;
        std::string dump;
        EXPECT_EQ(RunProgram(std::string(VELMORA_BINARY) + " save dump " + e.path().string(), dump), 0) << e.path();
        EXPECT_EQ(dump.substr(0, 1), "{") << e.path();
    }
    EXPECT_GE(files, 2) << "the tutorial's catch is saved";
    fs::remove_all(dir);
}

TEST(ArenaAutoplay, BadCountsAndTheTwoPlayersTogetherAreRefused) {
    for (const char* args : {"--autoplay-arena 0", "--autoplay-arena x", "--autoplay-arena", "--autoplay 2 --autoplay-arena 2"}) {
        std::string out;
        // Expecting exactly 2 tells a refusal from a crash, which would not give that status.
        EXPECT_EQ(RunProgram(std::string(VELMORA_BINARY) + " " + args, out), 2) << args;
    }
}
