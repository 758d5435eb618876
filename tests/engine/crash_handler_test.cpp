// The crash handler in a child process: each fatal signal and an uncaught exception leave one
// report with the cause, the version, the last log lines and a symbolised stack trace, and the
// process still ends the way it would have.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/crash/crash_handler.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A folder of this build's own (other builds on the machine run the same tests), the same in
// the test and in the child process a death test starts.
fs::path FreshDir(const std::string& name) {
    fs::path d = fs::path(testing::TempDir()) / (name + "-" + std::to_string(std::hash<std::string>{}(VELMORA_BINARY) % 1000000));
    fs::remove_all(d);
    return d;
}

std::string OnlyReport(const fs::path& dir) {
    auto reports = engine::crash::PendingReports(dir);
    if (reports.size() != 1) return "reports: " + std::to_string(reports.size());
    std::ifstream in(reports[0]);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The child ended by `sig`, as it would have without the handler (under the address sanitizer
// its own handler runs after ours and ends the process its way).
auto EndedBy(int sig) {
    return [sig](int status) { return kSanitized ? status != 0 : WIFSIGNALED(status) && WTERMSIG(status) == sig; };
}

[[gnu::noinline]] void InstallAndLog(const fs::path& dir, int handlerSeconds = 10) {
    std::string error;
    if (!engine::crash::Install(dir, error, handlerSeconds)) std::abort();
    for (int i = 0; i < 250; ++i) engine::log::Info("line {}", i);
}

[[gnu::noinline]] void ThrowFromDeepInside() { throw std::runtime_error("the save is gone"); }

}  // namespace

TEST(CrashHandler, EachFatalSignalLeavesOneReportAndEndsTheProcessAsBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int sig;
        const char* name;
    } cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"}, {SIGFPE, "SIGFPE"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = FreshDir(std::string("crash-") + c.name);
        EXPECT_EXIT(
            {
                InstallAndLog(dir);
                std::thread([&] { raise(c.sig); }).join();
            },
            EndedBy(c.sig), "");
        std::string report = OnlyReport(dir);
        EXPECT_NE(report.find(std::string("signal: ") + c.name), std::string::npos) << report;
        EXPECT_NE(report.find("version: " VELMORA_VERSION), std::string::npos);
        EXPECT_NE(report.find("time: 20"), std::string::npos);
        // Only the last 200 log lines are kept.
        EXPECT_NE(report.find("last log lines (200):"), std::string::npos);
        EXPECT_NE(report.find("] line 249\n"), std::string::npos);
        EXPECT_NE(report.find("] line 50\n"), std::string::npos);
        EXPECT_EQ(report.find("] line 49\n"), std::string::npos);
        EXPECT_NE(report.find("stack trace:"), std::string::npos);
    }
}

TEST(CrashHandler, AnUncaughtExceptionIsReportedWithItsTypeMessageAndWhereItWasThrown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::path dir = FreshDir("crash-exception");
    EXPECT_EXIT(
        {
            InstallAndLog(dir);
            std::thread(ThrowFromDeepInside).join();  // out of the test framework's reach
        },
        EndedBy(SIGABRT), "");
    std::string report = OnlyReport(dir);
    EXPECT_NE(report.find("exception: uncaught std::runtime_error: the save is gone"), std::string::npos) << report;
    EXPECT_EQ(report.find("signal: SIGABRT"), std::string::npos) << "the abort that follows adds no second report";
    EXPECT_NE(report.find("ThrowFromDeepInside"), std::string::npos) << report;
}

TEST(CrashHandler, PendingReportsAreTheReportFilesOldestFirst) {
    fs::path dir = FreshDir("crash-pending");
    fs::create_directories(dir);
    for (const char* name : {"crash-20261224T100000Z-2.txt", "crash-20261223T100000Z-9.txt", "notes.txt", "crash-x.tmp"})
        std::ofstream(dir / name) << "x";
    auto pending = engine::crash::PendingReports(dir);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].filename(), "crash-20261223T100000Z-9.txt");
    EXPECT_EQ(pending[1].filename(), "crash-20261224T100000Z-2.txt");
    EXPECT_TRUE(engine::crash::PendingReports(dir / "none").empty());
}

// A handler that cannot finish (here: another thread crashed while holding the lock of the
// stdio streams, which the trace's printing needs) is cut short by its time limit, and the
// process still ends by the signal that crashed it, not by the time limit's.
TEST(CrashHandler, AHandlerThatCannotFinishStillEndsTheProcessByItsSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::path dir = FreshDir("crash-stuck");
    EXPECT_EXIT(
        {
            InstallAndLog(dir, 1);
            static std::atomic<bool> holding{false};
            static fs::path watched;
            watched = dir;
            std::thread([] {
                cookie_io_functions_t io{};
                io.write = [](void*, const char*, size_t n) -> ssize_t {
                    // Called from fflush(nullptr), which holds the lock of all streams.
                    holding = true;
                    while (engine::crash::PendingReports(watched).empty()) usleep(1000);
                    *reinterpret_cast<volatile int*>(uintptr_t(64)) = 1;  // crashes while holding it
                    return ssize_t(n);
                };
                FILE* f = fopencookie(nullptr, "w", io);
                std::fputs("pending", f);
                std::fflush(nullptr);
            }).detach();
            while (!holding) usleep(1000);
            raise(SIGSEGV);
        },
        EndedBy(SIGSEGV), "");
    std::string report = OnlyReport(dir);
    EXPECT_NE(report.find("signal: SIGSEGV"), std::string::npos) << report;
    EXPECT_NE(report.find("] line 249\n"), std::string::npos) << "the parts before the trace are kept";
    EXPECT_NE(report.find("cut short"), std::string::npos) << report;
}

namespace {

[[gnu::noinline]] void CrashHereWithASegmentationFault() {
    raise(SIGSEGV);
    std::abort();
}

}  // namespace

// Fatal signals that arrive while the report is being written (here sent to the very thread
// that writes it, the moment the report appears) wait until the report is whole.
TEST(CrashHandler, MoreFatalSignalsDuringTheHandlerDoNotCutTheReportShort) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        fs::path dir = FreshDir("crash-signals-" + std::to_string(round));
        EXPECT_EXIT(
            {
                InstallAndLog(dir);
                static fs::path watched;
                watched = dir;
                static pthread_t crashing;
                static std::atomic<bool> started{false};
                std::thread([] {
                    while (!started) usleep(100);
                    while (engine::crash::PendingReports(watched).empty()) usleep(50);
                    pthread_kill(crashing, SIGABRT);
                    pthread_kill(crashing, SIGBUS);
                    kill(getpid(), SIGFPE);
                    for (;;) pause();
                }).detach();
                std::thread([] {
                    crashing = pthread_self();
                    started = true;
                    CrashHereWithASegmentationFault();
                }).join();
            },
            [](int status) { return kSanitized ? status != 0 : WIFSIGNALED(status); }, "");
        std::string report = OnlyReport(dir);
        EXPECT_NE(report.find("signal: SIGSEGV"), std::string::npos) << report;
        EXPECT_NE(report.find("] line 249\n"), std::string::npos) << report;
        EXPECT_NE(report.find("CrashHereWithASegmentationFault"), std::string::npos) << "the stack trace is whole:\n" << report;
        EXPECT_EQ(report.find("cut short"), std::string::npos) << report;
    }
}

// A report names no user: every path under the home folder (the data folder in the log, the
// session's recording, the program and sources in the stack trace) is written from "~".
TEST(CrashHandler, PathsUnderTheHomeFolderAreWrittenFromTilde) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The program's own folder's parent as the home folder, so the stack trace has paths in it.
    const std::string home = fs::canonical("/proc/self/exe").parent_path().parent_path().string();
    fs::path dir = FreshDir("crash-home");
    EXPECT_EXIT(
        {
            setenv("HOME", (home + "/").c_str(), 1);
            InstallAndLog(dir);
            engine::log::Info("Data folder: {}/.local/share/velmora", home);
            engine::log::Info("Another user: {}x/data and {}", home, home);
            engine::crash::SetSessionNote("recording: " + home + "/.local/share/velmora/recordings/r.txt");
            std::thread(CrashHereWithASegmentationFault).join();
        },
        EndedBy(SIGSEGV), "");
    std::string report = OnlyReport(dir);
    EXPECT_NE(report.find("] Data folder: ~/.local/share/velmora\n"), std::string::npos) << report;
    EXPECT_NE(report.find("] Another user: " + home + "x/data and ~\n"), std::string::npos) << report;
    EXPECT_NE(report.find("recording: ~/.local/share/velmora/recordings/r.txt\n"), std::string::npos) << report;
    EXPECT_NE(report.find("CrashHereWithASegmentationFault"), std::string::npos) << report;
    EXPECT_EQ(report.find(home + "/"), std::string::npos) << report;
}
