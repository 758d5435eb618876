// Web addresses, version, local time, and the app's exits without a display.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/platform/device.h"
#include "tests/support/harness.h"

using namespace engine;

namespace {

TEST(Platform, OnlyHttpAndHttpsAddressesAreOpenedWithXdgOpen) {
    std::vector<std::vector<std::string>> started;
    device::SetLauncherForTesting([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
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
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "https://example.org/privacy"}));
    device::SetLauncherForTesting(nullptr);
}

TEST(Platform, VersionAndLocalDate) {
    EXPECT_EQ(device::AppVersion(), VELMORA_VERSION);
    setenv("TZ", "UTC", 1);
    tzset();
    device::DateTime d = device::FromUnix(365LL * 86400 + 3600 * 13 + 61);
    EXPECT_EQ(d.year, 1971);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 13);
    EXPECT_EQ(d.minute, 1);
    EXPECT_EQ(d.second, 1);
    EXPECT_EQ(d.dayOfWeek, 5);  // a Friday
}

// Runs the game binary with an environment prefix; returns the exit status and stderr.
int RunApp(const std::string& envAndArgs, std::string& err) {
    std::string cmd = envAndArgs + " 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) err += buf;
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(Platform, NoDisplayGivesOneClearErrorAndStatus2) {
    std::string err;
    int rc = RunApp(std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ") + VELMORA_BINARY +
                 " --data-dir /tmp/velmora-test-nodisplay --frames 1", err);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    EXPECT_NE(err.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(Platform, BadWindowOptionsAreRefused) {
    for (const char* args : {"--window 12x", "--window 0x800", "--at 1", "--screenshot a.png --headless", "--at -2 --screenshot a.png"}) {
        std::string err;
        EXPECT_EQ(RunApp(std::string(VELMORA_BINARY) + " " + args, err), 2) << args;
        EXPECT_NE(err.find("velmora:"), std::string::npos) << args;
    }
}

}  // namespace
