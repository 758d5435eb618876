// One game per data folder, and a headless run that could not save says so in its exit code.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <filesystem>
#include <string>

#include "engine/store/folder_lock.h"
#include "engine/store/preference_store.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;
using engine::FolderLock;

namespace {

fs::path FreshDir(const std::string& name) {
    fs::path d = fs::path(testing::TempDir()) / ("velmora-lock-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Runs the game headless on `dir`; the exit status, with its standard error in `err`.
int RunGame(const fs::path& dir, const std::string& args, std::string& err) {
    return testing_support::RunApp(std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + VELMORA_BINARY +
                                       " --headless --data-dir " + dir.string() + " " + args,
                                   err);
}

}  // namespace

TEST(FolderLock, ASecondGameOnTheSameFolderRefusesWithAClearMessage) {
    fs::path dir = FreshDir("second");
    FolderLock::Outcome outcome;
    std::string error;
    auto first = FolderLock::Acquire(dir, outcome, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(outcome, FolderLock::Outcome::Locked);
    EXPECT_FALSE(FolderLock::Acquire(dir, outcome, error));
    EXPECT_EQ(outcome, FolderLock::Outcome::HeldByOther);

    std::string err;
    EXPECT_EQ(RunGame(dir, "--frames 1", err), 1);
    EXPECT_NE(err.find("another Velmora is already running on the data folder"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "preferences.sqlite")) << "the second game touched nothing";

    // A windowed second game refuses before it opens a window: with no display it still
    // names the lock, not the display.
    err.clear();
    EXPECT_EQ(testing_support::RunApp("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " +
                                          std::string(VELMORA_BINARY) + " --data-dir " + dir.string() + " --frames 1",
                                      err),
              1);
    EXPECT_NE(err.find("another Velmora is already running on the data folder"), std::string::npos) << err;

    first.reset();  // let go, as when the first game ends (even by a kill)
    err.clear();
    EXPECT_EQ(RunGame(dir, "--frames 1", err), 0) << err;
    fs::remove_all(dir);
}

TEST(FolderLock, AHeadlessRunThatCouldNotSaveExitsNonZero) {
    fs::path dir = FreshDir("unsaved");
    const fs::path db = dir / "preferences.sqlite";
    std::string err;
    ASSERT_EQ(RunGame(dir, "--frames 1", err), 0) << err;
    // Another program holds the database through the whole run.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=WAL; BEGIN EXCLUSIVE; DELETE FROM prefs WHERE key = 'none'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    err.clear();
    EXPECT_EQ(RunGame(dir, "--autoplay 1", err), 3);
    EXPECT_NE(err.find("some progress could not be saved"), std::string::npos) << err;
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
    fs::remove_all(dir);
}

// Whatever sits at the lock's path that is not a plain file of its own refuses the start, so
// two games can never share the folder through it, and nothing it points at is touched.
TEST(FolderLock, SomethingElseAtTheLockPathRefusesTheStart) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& lock, const fs::path& elsewhere)> make;
        const char* said;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& l, const fs::path&) { fs::create_directory(l); }, "a folder"},
        {"fifo", [](const fs::path& l, const fs::path&) { ASSERT_EQ(::mkfifo(l.c_str(), 0644), 0); }, "a FIFO"},
        {"link", [](const fs::path& l, const fs::path& e) { fs::create_symlink(e, l); }, "a symbolic link"},
        {"device", [](const fs::path& l, const fs::path&) { fs::create_symlink("/dev/null", l); }, "a symbolic link"},
        {"hardlink", [](const fs::path& l, const fs::path& e) { fs::create_hard_link(e, l); }, "a hard link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = FreshDir(std::string("other-") + c.name);
        const fs::path elsewhere = dir.parent_path() / (dir.filename().string() + "-elsewhere.txt");
        std::ofstream(elsewhere) << "keep me";
        c.make(dir / FolderLock::kFileName, elsewhere);
        FolderLock::Outcome outcome;
        std::string error;
        EXPECT_FALSE(FolderLock::Acquire(dir, outcome, error));
        EXPECT_EQ(outcome, FolderLock::Outcome::NotALockFile);
        EXPECT_NE(error.find(c.said), std::string::npos) << error;

        std::string err;
        EXPECT_EQ(RunGame(dir, "--frames 1", err), 1);
        EXPECT_NE(err.find("not the game's lock file"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "preferences.sqlite")) << "the game touched nothing";
        std::ifstream in(elsewhere);
        std::string kept;
        std::getline(in, kept);
        EXPECT_EQ(kept, "keep me");
        fs::remove_all(dir);
        fs::remove(elsewhere);
    }
}
