// Web addresses, version, local time, and the app's exits without a display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "engine/platform/device.h"
#include "tests/support/harness.h"

using namespace engine;

namespace {

// The launcher is swapped for one that records each command line, so no real browser starts and
// the test sees exactly what would have been run.
TEST(Platform, OnlyHttpAndHttpsAddressesAreOpenedWithXdgOpen) {
    std::vector<std::vector<std::string>> started;
    device::SetLauncherForTesting([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        // Reporting success stops OpenURL at its first opener, so each accepted address leaves one
        // entry in started.
        return true;
    });
    struct { const char* url; bool ok; } cases[] = {
        {"https://example.org/privacy", true},
        {"HTTP://example.org", true},
        {"http://", false},
        {"https:///path", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://a.org/x y", false},
        {"https://a.org/\n--flag", false},
        {"-https://a.org", false},
        {"", false},
    };
    for (auto& c : cases) EXPECT_EQ(device::OpenURL(c.url), c.ok) << c.url;
    // Two of the ten addresses are accepted, so two entries also prove that the refused ones never
    // reached the launcher. ASSERT is used because the next line indexes started.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "https://example.org/privacy"}));
    // The launcher holds a reference to started, so it is taken out before that vector goes out of
    // scope.
    device::SetLauncherForTesting(nullptr);
}

TEST(Platform, ABrowserOpenerThatFailsGivesWayToTheNextAndAllFailingLogOneLine) {
    testing_support::LogCapture log;
    std::vector<std::vector<std::string>> started;
    bool xdgWorks = false;
    device::SetLauncherForTesting([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return argv[0] == "xdg-open" ? xdgWorks : false;
    });
    // OpenURL returns true here although both openers fail: the result says the address was
    // accepted, not that a browser appeared. The failure shows only in the log.
    EXPECT_TRUE(device::OpenURL("https://example.org/privacy"));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1], (std::vector<std::string>{"gio", "open", "https://example.org/privacy"}));
    EXPECT_EQ(log.Count("no browser opened https://example.org/privacy"), 1);
    EXPECT_EQ(log.lines().size(), 1u);

    started.clear();
    log.Clear();
    // The installed launcher captured xdgWorks by reference, so changing it here is enough and the
    // launcher need not be set again.
    xdgWorks = true;
    device::OpenURL("https://example.org/privacy");
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(log.lines().empty());
    device::SetLauncherForTesting(nullptr);
}

// Real openers that complain on their error stream and fail, as xdg-open does with no browser
// set up: none of their words reach the game's error stream, one log line does.
TEST(Platform, OpenersThatFailStayOutOfTheTerminal) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / ("velmora-openers-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Both opener names get a script, so the fallback also lands on a fake one.
    for (const char* name : {"xdg-open", "gio"}) {
        fs::path f = dir / name;
        std::ofstream(f) << "#!/bin/sh\necho 'opener-complaint: no method available' >&2\necho opener-chatter\nexit 3\n";
        fs::permissions(f, fs::perms::owner_all);
    }
    // The value is copied into a string because setenv may invalidate the pointer that getenv
    // returned.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The scripts' folder goes first in PATH, so they are found before any installed opener of the
    // same name.
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

    // The log line may arrive from another thread after OpenURL has returned, so lines is guarded
    // and waited for.
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> lines;
    int id = log::AddListener([&](log::Level, std::string_view line) {
        std::lock_guard lock(m);
        lines.emplace_back(line);
        cv.notify_all();
    });
    fflush(stderr);
    // Child processes inherit descriptor 2, so redirecting the descriptor itself catches their
    // output as well as this process's. The duplicate keeps the real stream for later.
    int saved = dup(2);
    fs::path errFile = dir / "stderr.txt";
    int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
    EXPECT_TRUE(device::OpenURL("https://example.org/privacy"));
    {
        std::unique_lock lock(m);
        // The condition is checked before sleeping, so a line logged earlier is not missed. After
        // 20 seconds without one the wait ends and the size check below fails.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return !lines.empty(); });
    }
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The listener refers to the mutex, condition variable and vector on this stack, so it must go
    // before they do.
    log::RemoveListener(id);
    setenv("PATH", oldPath.c_str(), 1);

    std::ifstream in(errFile);
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    {
        std::lock_guard lock(m);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("no browser opened"), std::string::npos) << lines[0];
    }
    EXPECT_EQ(err.find("opener-complaint"), std::string::npos) << err;
    EXPECT_EQ(err.find("opener-chatter"), std::string::npos) << err;
    fs::remove_all(dir);
}

TEST(Platform, VersionAndLocalDate) {
    EXPECT_EQ(device::AppVersion(), VELMORA_VERSION);
    // A fixed zone makes the expected local time the same on every machine; tzset makes the C
    // library read the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    // 1970 had 365 days, so the first term lands on 1 January 1971. The rest is 13 hours plus 61
    // seconds, giving 13:01:01.
    device::DateTime d = device::FromUnix(365LL * 86400 + 3600 * 13 + 61);
    EXPECT_EQ(d.year, 1971);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 13);
    EXPECT_EQ(d.minute, 1);
    EXPECT_EQ(d.second, 1);
    // 1 January 1970 was a Thursday, and 365 days are 52 weeks and one day.
    EXPECT_EQ(d.dayOfWeek, 5);  // a Friday
}

using testing_support::RunApp;

TEST(Platform, NoDisplayGivesOneClearErrorAndStatus2) {
    // Asked for a display driver, or left to SDL (which would fall back to drawing nowhere).
    for (const char* driver : {"SDL_VIDEODRIVER=x11", "-u SDL_VIDEODRIVER"}) {
        std::string err;
        const std::string dir = testing::TempDir() + "velmora-test-nodisplay";
        // The driver text is either an assignment or one more -u option, and env accepts both
        // before the program's name.
        int rc = RunApp(std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + driver + " " + VELMORA_BINARY +
                            " --data-dir " + dir + " --frames 1",
                        err);
        EXPECT_EQ(rc, 2) << driver;
        EXPECT_NE(err.find("no display"), std::string::npos) << driver << ": " << err;
        EXPECT_NE(err.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << err;
        // One newline means the whole message, with its hint, is a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST(Platform, BadWindowOptionsAreRefused) {
    // In turn: a size with no height, a zero width, a time without a screenshot, a screenshot
    // without a window, and a negative time.
    for (const char* args : {"--window 12x", "--window 0x800", "--at 1", "--screenshot a.png --headless", "--at -2 --screenshot a.png"}) {
        std::string err;
        EXPECT_EQ(RunApp(std::string(VELMORA_BINARY) + " " + args, err), 2) << args;
        EXPECT_NE(err.find("velmora:"), std::string::npos) << args;
    }
}

}  // namespace
