// A recorded session plays back to the state it ended in: headless or recorded in a window,
// alone or beside another replay; windowed sessions record themselves and keep the newest
// three; a recording of another version or other content is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "tests/support/harness.h"

namespace fs = std::filesystem;

namespace {

// Runs the game binary through the shell, records sessions to files, replays them, and compares
// the exit status, the error text and the state line that each run prints. Each test makes its own
// Dir first, named by process id and test name so that tests running side by side do not share
// files; it is emptied on entry and deleted on exit. Start launches a game without waiting and
// Finish collects its Outcome, while Game does both in one call. State then pulls out the value on
// which a recording and its replay must agree.
struct Dir {
    fs::path path = fs::path(testing::TempDir()) / ("velmora-record-" + std::to_string(::getpid()) + "-" +
                                                    testing::UnitTest::GetInstance()->current_test_info()->name());
    Dir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Dir() { fs::remove_all(path); }
};

struct Outcome {
    // Stays -1 when the shell could not be started or printed nothing, so it cannot be mistaken
    // for a clean exit.
    int status = -1;
    std::string out, err;
};

// Starts the game with `args`; Finish() waits for it. Standard output and error go to files.
struct Start {
    FILE* pipe = nullptr;
    fs::path out, err;
    // The game's own output is redirected to files, so the pipe carries a single line: the exit
    // status from `echo $?`. The variables in `env` stand before the command and so apply to this
    // game alone. popen returns at once, which lets two games run at the same time.
    Start(const fs::path& dir, const std::string& name, const std::string& args, const std::string& env = "")
        : out(dir / (name + ".out")), err(dir / (name + ".err")) {
        std::string cmd = env + " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(VELMORA_BINARY) + " " + args +
                          " >" + out.string() + " 2>" + err.string() + "; echo $?";
        pipe = popen(cmd.c_str(), "r");
    }
    // Call it once for each Start, since pclose ends the pipe but leaves the pointer set. The
    // fgets blocks until the shell echoes the status, which happens only after the game has
    // exited, so both files are complete when they are read.
    Outcome Finish() {
        Outcome r;
        char buf[64] = {0};
        if (pipe && fgets(buf, sizeof buf, pipe)) r.status = std::atoi(buf);
        if (pipe) pclose(pipe);
        auto read = [](const fs::path& p) {
            std::ifstream in(p);
            std::stringstream ss;
            ss << in.rdbuf();
            return ss.str();
        };
        r.out = read(out);
        r.err = read(err);
        return r;
    }
};

Outcome Game(const fs::path& dir, const std::string& name, const std::string& args, const std::string& env = "") {
    return Start(dir, name, args, env).Finish();
}

// A file that cannot be opened gives an empty string.
std::string Text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The replay folders in `tmp`.
std::vector<std::string> ReplayFolders(const fs::path& tmp) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().starts_with("velmora-replay-")) names.push_back(e.path().filename().string());
    return names;
}

// Takes the first match of exactly 16 lowercase hex digits ended by a newline, and returns "" when
// there is none. Tests use that "" to mean that no state was printed.
std::string State(const std::string& out) {
    std::smatch m;
    static const std::regex line(R"(state: ([0-9a-f]{16})\n)");
    return std::regex_search(out, m, line) ? m[1].str() : "";
}

}  // namespace

TEST(RecordReplay, APlayedSessionReplaysToItsStateAloneAndBesideAnother) {
    Dir d;
    const fs::path rec = d.path / "play.rec";
    Outcome played = Game(d.path, "record", "--headless --seed 3 --autoplay 4 --record " + rec.string() + " --data-dir " +
                                            (d.path / "data").string());
    ASSERT_EQ(played.status, 0) << played.err;
    std::string state = State(played.out);
    // Without this check, a recording and a replay that both printed no state would compare as
    // equal.
    ASSERT_FALSE(state.empty()) << played.out;
    // Both processes are started before either is waited for, so the two replays can overlap while
    // reading the same recording.
    Start a(d.path, "a", "--headless --replay " + rec.string()), b(d.path, "b", "--headless --replay " + rec.string());
    Outcome ra = a.Finish(), rb = b.Finish();
    Outcome alone = Game(d.path, "alone", "--headless --replay " + rec.string());
    for (const Outcome* r : {&ra, &rb, &alone}) {
        EXPECT_EQ(r->status, 0) << r->err;
        EXPECT_EQ(State(r->out), state) << r->out;
    }
}

TEST(RecordReplay, AWindowedSessionReplaysHeadless) {
    Dir d;
    const fs::path rec = d.path / "window.rec";
    // There is no --headless here, but Start sets the offscreen video driver, so the windowed run
    // needs no display.
    Outcome played = Game(d.path, "window", "--frames 150 --window 400x700 --record " + rec.string() + " --data-dir " +
                                            (d.path / "data").string());
    ASSERT_EQ(played.status, 0) << played.err;
    std::string state = State(played.out);
    ASSERT_FALSE(state.empty()) << played.out;
    Outcome replayed = Game(d.path, "replay", "--headless --replay " + rec.string());
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(State(replayed.out), state);
}

TEST(RecordReplay, WindowedSessionsRecordThemselvesKeepingTheNewestThree) {
    Dir d;
    // All four runs share one data folder and none passes --record, so the recordings counted
    // below are those the game made by itself.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Game(d.path, "w" + std::to_string(i), "--frames 2 --data-dir " + (d.path / "data").string()).status, 0);
    int recordings = 0;
    for (auto& e : fs::directory_iterator(d.path / "data" / "recordings")) recordings += e.path().extension() == ".rec";
    EXPECT_EQ(recordings, 3);
}

TEST(RecordReplay, ARecordingOfAnotherVersionOrOtherContentIsRefused) {
    Dir d;
    const fs::path rec = d.path / "short.rec";
    ASSERT_EQ(Game(d.path, "record", "--headless --frames 30 --record " + rec.string() + " --data-dir " + (d.path / "data").string()).status, 0);
    std::ifstream in(rec);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    struct Case { const char* line; const char* replacement; const char* said; };
    // Each case starts again from the untouched text, so only one line differs from a good
    // recording.
    for (Case c : {Case{"version ", "version 0.0.9\nx", "version 0.0.9"}, Case{"content ", "content 0000000000000000\nx", "other content"}}) {
        std::string t = text;
        // The leading newline makes the match begin at the start of a line; `at` is that newline
        // and the line itself begins at `at + 1`.
        size_t at = t.find(std::string("\n") + c.line);
        ASSERT_NE(at, std::string::npos);
        size_t end = t.find('\n', at + 1);
        // Only the part of the replacement before its newline is used: "version 0.0.9\nx" puts in
        // "version 0.0.9". The old line's own newline lies at `end` and is kept.
        t.replace(at + 1, end - at - 1, std::string(c.replacement).substr(0, std::string(c.replacement).find('\n')));
        const fs::path bad = d.path / "bad.rec";
        // The unnamed stream closes at the end of this statement, so the file is fully written
        // before the game opens it.
        std::ofstream(bad) << t;
        Outcome r = Game(d.path, "bad", "--headless --replay " + bad.string());
        EXPECT_EQ(r.status, 1) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(State(r.out), "");
    }
}

// A recording cut short (the session was killed before its end) still plays, but with nothing
// to compare it never passes for a replay that matched; a broken one is refused by its line.
TEST(RecordReplay, ARecordingCutShortPlaysButNeverPassesAndABrokenOneIsRefused) {
    Dir d;
    const fs::path rec = d.path / "whole.rec";
    ASSERT_EQ(Game(d.path, "record", "--headless --frames 30 --record " + rec.string() + " --data-dir " + (d.path / "data").string()).status, 0);
    const std::string text = Text(rec);
    const size_t end = text.find("\nend ");
    ASSERT_NE(end, std::string::npos);
    const fs::path cut = d.path / "cut.rec";
    // `end + 1` keeps the newline of the last line before "end ", so the cut falls between whole
    // lines.
    std::ofstream(cut, std::ios::binary) << text.substr(0, end + 1);
    Outcome r = Game(d.path, "cut", "--headless --replay " + cut.string());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("nothing to compare"), std::string::npos) << r.err;
    EXPECT_NE(State(r.out), "") << "it played to where the recording stops";

    const fs::path broken = d.path / "broken.rec";
    std::ofstream(broken, std::ios::binary) << text << "f 1 key 1\n";
    const int lastLine = int(std::count(text.begin(), text.end(), '\n')) + 1;
    r = Game(d.path, "broken", "--headless --replay " + broken.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line " + std::to_string(lastLine) + ": nothing follows the state"), std::string::npos) << r.err;
    EXPECT_EQ(State(r.out), "");
}

// A replay's temporary folder goes when it ends; one left by a replay that crashed (its process
// gone) goes at the next start, while one of a replay still running stays.
TEST(RecordReplay, AReplaysFolderGoesWhenItEndsAndOneLeftByACrashAtTheNextStart) {
    Dir d;
    const fs::path tmp = d.path / "tmp";
    fs::create_directories(tmp);
    const fs::path rec = d.path / "short.rec";
    ASSERT_EQ(Game(d.path, "record", "--headless --frames 10 --record " + rec.string() + " --data-dir " + (d.path / "data").string()).status, 0);

    pid_t gone = fork();
    // _exit ends the child without running the exit handlers it inherited from the test process.
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, the ended child still holds its process id; after this the id
    // belongs to no process, as after a crash.
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string crashed = "velmora-replay-" + std::to_string(gone) + "-abc123";
    // This test's own process id is alive throughout the replay, so the folder looks like one in
    // use.
    const std::string running = "velmora-replay-" + std::to_string(::getpid()) + "-def456";
    fs::create_directories(tmp / crashed / "crashes");
    fs::create_directories(tmp / running);

    Outcome r = Game(d.path, "replay", "--headless --replay " + rec.string(), "TMPDIR=" + tmp.string());
    EXPECT_EQ(r.status, 0) << r.err;
    // An exact match checks three things at once: the crashed folder is gone with its subfolder,
    // the replay removed its own, and the running one stayed.
    EXPECT_EQ(ReplayFolders(tmp), std::vector<std::string>{running});
}
