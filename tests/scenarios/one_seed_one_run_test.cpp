// A seed replays a run: headless autoplays with the same seed print the same lines whether
// they run alone or beside another one competing for the machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string Autoplay(const std::filesystem::path& data, FILE** pipeOut) {
    std::filesystem::remove_all(data);
    std::string cmd = std::string(VELMORA_BINARY) + " --headless --seed 8 --autoplay 12 --data-dir " + data.string() +
                      " 2>/dev/null";
    *pipeOut = popen(cmd.c_str(), "r");
    return cmd;
}

std::string Collect(FILE* p) {
    std::string out;
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

}  // namespace

TEST(OneSeedOneRun, TwoRunsAtOnceMatchOneAlone) {
    auto base = std::filesystem::path(testing::TempDir()) / ("velmora-seed-" + std::to_string(::getpid()));
    FILE* a = nullptr;
    FILE* b = nullptr;
    Autoplay(base / "a", &a);
    Autoplay(base / "b", &b);
    std::string first = Collect(a), second = Collect(b);
    FILE* c = nullptr;
    Autoplay(base / "c", &c);
    std::string alone = Collect(c);
    std::filesystem::remove_all(base);
    ASSERT_NE(alone.find("autoplay: "), std::string::npos) << alone;
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
}

namespace {

struct Session {
    std::string out;
    std::string clockLine;  // the recording's "clock" line
};

// Plays `args` with a recording, the real-time clock moved `shift` seconds.
Session Played(const std::filesystem::path& dir, const std::string& name, long long shift, const std::string& args) {
    const auto data = dir / name, rec = dir / (name + ".rec");
    std::filesystem::remove_all(data);
    std::string cmd = "VELMORA_TEST_CLOCK_SHIFT=" + std::to_string(shift) + " LD_PRELOAD=" + VELMORA_CLOCK_SHIFT +
                      " ASAN_OPTIONS=verify_asan_link_order=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                      VELMORA_BINARY + " " + args + " --data-dir " + data.string() + " --record " + rec.string() +
                      " 2>/dev/null";
    Session r;
    r.out = Collect(popen(cmd.c_str(), "r"));
    FILE* f = std::fopen(rec.c_str(), "r");
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
        if (std::string(line).rfind("clock ", 0) == 0) r.clockLine = line;
    if (f) std::fclose(f);
    return r;
}

std::string StateOf(const std::string& out) {
    size_t at = out.find("state: ");
    return at == std::string::npos ? "" : out.substr(at, 23);
}

}  // namespace

// The game's clock (daily reward, arena hours) of a headless run does not come from the real
// time: the same seed run days apart ends in the same state, and --clock sets another start.
// A windowed run keeps the real clock.
TEST(OneSeedOneRun, AHeadlessRunEndsInTheSameStateWhateverTheRealTime) {
    const auto dir = std::filesystem::path(testing::TempDir()) / ("velmora-clock-" + std::to_string(::getpid()));
    const long long later = 3 * 86400 + 5 * 3600 + 17;
    Session now = Played(dir, "now", 0, "--headless --seed 5 --autoplay 2");
    Session days = Played(dir, "days", later, "--headless --seed 5 --autoplay 2");
    Session other = Played(dir, "other", 0, "--headless --seed 5 --autoplay 2 --clock 2031-08-09T18:30:00Z");
    Session windowedNow = Played(dir, "wnow", 0, "--frames 2");
    Session windowedLater = Played(dir, "wlater", later, "--frames 2");
    std::filesystem::remove_all(dir);

    ASSERT_NE(StateOf(now.out), "") << now.out;
    EXPECT_EQ(StateOf(days.out), StateOf(now.out));
    EXPECT_EQ(now.clockLine, "clock 1767268800.000000\n");
    EXPECT_EQ(days.clockLine, now.clockLine);
    EXPECT_EQ(other.clockLine, "clock 1944066600.000000\n");
    EXPECT_NE(StateOf(other.out), StateOf(now.out)) << "the clock reaches the game's state";

    ASSERT_FALSE(windowedNow.clockLine.empty());
    ASSERT_FALSE(windowedLater.clockLine.empty());
    const double moved = std::stod(windowedLater.clockLine.substr(6)) - std::stod(windowedNow.clockLine.substr(6));
    EXPECT_GE(moved, double(later)) << "windowed play reads the real clock (run later, and moved)";
}
