// A recorded session plays back to the state it ended in: headless or recorded in a window,
// alone or beside another replay; windowed sessions record themselves and keep the newest
// three; a recording of another version or other content is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/harness.h"

namespace fs = std::filesystem;

namespace {

// The path joins the process id and the running test's name, so tests in parallel processes do not
// share a directory. The constructor first clears what an earlier process with the same id may
// have left. Declare it before any Start that uses it, since its destructor deletes the output
// files.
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
    // Stays -1 when no exit status could be read, so a shell that never started cannot pass for a
    // run that ended with 0.
    int status = -1;
    std::string out, err;
};

// Starts the game with `args`; Finish() waits for it. Standard output and error go to files.
struct Start {
    FILE* pipe = nullptr;
    fs::path out, err;
    Start(const fs::path& dir, const std::string& name, const std::string& args)
        : out(dir / (name + ".out")), err(dir / (name + ".err")) {
        // The game's own output goes to the two files, which leaves the echoed exit status alone
        // in the pipe. The offscreen and dummy drivers let windowed runs work without a display or
        // sound device. popen() returns at once, so two Starts can overlap.
        std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(VELMORA_BINARY) + " " + args +
                          " >" + out.string() + " 2>" + err.string() + "; echo $?";
        pipe = popen(cmd.c_str(), "r");
    }
    Outcome Finish() {
        Outcome r;
        char buf[64] = {0};
        // Blocks until the game has ended, because the shell echoes the status after it. "1\n"
        // becomes 1.
        if (pipe && fgets(buf, sizeof buf, pipe)) r.status = std::atoi(buf);
        // Closing the pipe waits for the shell, and the files are read after that. Call Finish()
        // once per Start.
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

Outcome Game(const fs::path& dir, const std::string& name, const std::string& args) { return Start(dir, name, args).Finish(); }

// Takes the first state line with exactly 16 lowercase hex digits, or gives "" when there is none.
// Callers that compare two runs first assert that the recorded state is not empty, otherwise two
// missing states would count as equal.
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
    ASSERT_FALSE(state.empty()) << played.out;
    // Both replays are started before either is waited for, so they read the same recording at the
    // same time. Their names differ to keep their output files apart.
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
    // The runs go one after another in the same data directory and pass no --record, so the fourth
    // has to make room among the recordings of the first three.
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
    for (Case c : {Case{"version ", "version 0.0.9\nx", "version 0.0.9"}, Case{"content ", "content 0000000000000000\nx", "other content"}}) {
        std::string t = text;
        // The leading newline ties the match to the start of a line, so the same word inside
        // another line is not taken.
        size_t at = t.find(std::string("\n") + c.line);
        ASSERT_NE(at, std::string::npos);
        size_t end = t.find('\n', at + 1);
        // Swaps the text between two newlines and keeps both. With at = 10 and end = 24, 13
        // characters from position 11 are replaced. The replacement is cut at its own newline, so
        // "version 0.0.9\nx" writes "version 0.0.9".
        t.replace(at + 1, end - at - 1, std::string(c.replacement).substr(0, std::string(c.replacement).find('\n')));
        const fs::path bad = d.path / "bad.rec";
        // The temporary stream closes at the end of this statement, so the whole file is written
        // before the game opens it.
        std::ofstream(bad) << t;
        Outcome r = Game(d.path, "bad", "--headless --replay " + bad.string());
        EXPECT_EQ(r.status, 1) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // A refused recording must not print a final state either.
        EXPECT_EQ(State(r.out), "");
    }
}
