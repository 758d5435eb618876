// Every output a run was asked for that cannot be written fails the run with one clear line:
// the save files of a headless run, a recording, a screenshot, a report folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/harness.h"

namespace fs = std::filesystem;

namespace {

struct Scratch {
    fs::path path = fs::path(testing::TempDir()) / ("velmora-outputs-" + std::to_string(::getpid()) + "-" +
                                                    testing::UnitTest::GetInstance()->current_test_info()->name());
    Scratch() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Scratch() { fs::remove_all(path); }
};

int Game(const std::string& args, std::string& err) {
    return testing_support::RunApp(std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + VELMORA_BINARY + " " + args,
                                   err);
}

}  // namespace

// A save file's path taken by a folder, a FIFO or a link to a device: the run cannot save its
// progress there, says so and exits 3; the thing in the way is left as it is.
TEST(UnwritableOutputs, ASaveFileInTheWayOfAHeadlessRunEndsItWithStatus3) {
    Scratch s;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = s.path / c.what;
        fs::create_directories(data);
        const fs::path bar = data / "saveMonsterView.velmora";
        c.make(bar);
        std::string err;
        EXPECT_EQ(Game("--headless --autoplay 1 --data-dir '" + data.string() + "'", err), 3) << err;
        EXPECT_NE(err.find("some progress could not be saved"), std::string::npos) << err;
        EXPECT_NE(err.find("saveMonsterView.velmora is not a regular file"), std::string::npos) << err;
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(bar)));
    }
}

// A recording, a screenshot or a report that cannot be written: a folder in the way or a
// report "folder" that is a file is refused before the run (status 2), a device that takes
// no bytes fails the run (never status 0), and no empty file is left pretending.
TEST(UnwritableOutputs, ARecordingScreenshotOrReportThatCannotBeWrittenFailsTheRun) {
    Scratch s;
    fs::create_directories(s.path / "folder");
    std::ofstream(s.path / "file") << "x";
    const std::string data = " --data-dir '" + (s.path / "data").string() + "'";
    struct Case {
        const char* what;
        std::string args;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {"record to a full device", "--headless --frames 5 --record /dev/full", 2, "No space left on device"},
        {"record to a folder", "--headless --frames 5 --record '" + (s.path / "folder").string() + "'", 2, "is a folder"},
        {"screenshot to a full device", "--screenshot /dev/full", 1, "cannot write /dev/full"},
        {"screenshot to a folder", "--screenshot '" + (s.path / "folder").string() + "'", 2, "is a folder"},
        {"report into a file", "--headless --autoplay 1 --report '" + (s.path / "file").string() + "'", 2,
         "--report needs a folder it can write into"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_EQ(Game(c.args + data, err), c.status) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_EQ(err.find("no level ended"), std::string::npos) << err;
    }
    EXPECT_TRUE(fs::is_empty(s.path / "folder"));
    std::ifstream in(s.path / "file");
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "x");
}
