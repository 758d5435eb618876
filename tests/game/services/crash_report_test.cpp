// Crash reports end to end on the real binary: a crash leaves a report naming the crashing
// function, the next start names it, and with a collector configured the next start sends it
// and removes it once the collector has accepted it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/paths.h"
#include "engine/crash/crash_handler.h"
#include "engine/crash/report_sender.h"
#include "tests/support/loopback_server.h"

namespace fs = std::filesystem;

namespace {

// A scratch path of this process's own: other test runs on the machine may use the same names.
fs::path Scratch(const std::string& name) {
    return fs::path(testing::TempDir()) / (name + "-" + std::to_string(getpid()));
}

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the game; its exit status, with what it logged in `log`.
int RunGame(const std::string& env, const std::string& args, std::string& log) {
    // Tests run side by side, so each has its own log file.
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    fs::path out = Scratch(std::string(test->test_suite_name()) + "." + test->name() + ".log");
    std::string cmd = env + " " + VELMORA_BINARY + " " + args + " >/dev/null 2>" + out.string();
    int rc = std::system(cmd.c_str());
    log = Read(out);
    return rc;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

fs::path Crash(const std::string& name) {
    fs::path data = Scratch(name);
    fs::remove_all(data);
    std::string log;
    EXPECT_NE(RunGame("", "--headless --crash-for-test --data-dir " + data.string(), log), 0);
    auto reports = engine::crash::PendingReports(data / "crashes");
    EXPECT_EQ(reports.size(), 1u);
    return reports.empty() ? fs::path() : reports[0];
}

}  // namespace

TEST(CrashReports, ACrashLeavesAReportThatTheNextStartNames) {
    fs::path report = Crash("crash-report-data");
    ASSERT_FALSE(report.empty());
    std::string text = Read(report);
    EXPECT_NE(text.find("signal: SIGSEGV"), std::string::npos) << text;
    EXPECT_NE(text.find("version: " VELMORA_VERSION), std::string::npos);
    EXPECT_NE(text.find("CrashForTest"), std::string::npos) << text;
    EXPECT_NE(text.find("Crashing on purpose"), std::string::npos) << "the last log lines are in the report";

    std::string log;
    fs::path data = report.parent_path().parent_path();
    EXPECT_EQ(RunGame("", "--headless --frames 60 --data-dir " + data.string(), log), 0);
    EXPECT_EQ(Count(log, "Crash report pending: " + report.string()), 1) << log;
    EXPECT_TRUE(fs::exists(report)) << "no collector: the report stays";
}

TEST(CrashReports, TheNextStartSendsThemAndRemovesEachAcceptedOne) {
    testing_support::LoopbackServer server;
    std::mutex m;
    std::vector<std::pair<std::string, std::string>> received;  // report name, body
    int answer = 503;
    server.http.Post("/crashes", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        received.emplace_back(req.get_header_value("X-Velmora-Report"), req.body);
        res.status = answer;
    });
    server.Start();

    fs::path content = Scratch("crash-report-content");
    fs::remove_all(content);
    fs::copy(engine::ContentDir(), content, fs::copy_options::recursive);
    auto services = nlohmann::json::parse(Read(content / "services.json"));
    services["crashReportUrl"] = server.Url("/crashes");
    std::ofstream(content / "services.json") << services.dump(2);

    fs::path report = Crash("crash-report-sent");
    ASSERT_FALSE(report.empty());
    fs::path data = report.parent_path().parent_path();
    const std::string env = "VELMORA_CONTENT_DIR=" + content.string();
    const std::string args = "--headless --frames 60 --data-dir " + data.string();
    std::string log;

    // The collector turns it away: it stays, with a note of when to try again.
    EXPECT_EQ(RunGame(env, args, log), 0);
    EXPECT_NE(log.find("Crash report not accepted (HTTP 503), kept: " + report.filename().string() + " (try 1;"),
              std::string::npos) << log;
    EXPECT_TRUE(fs::exists(report));
    EXPECT_EQ(engine::crash::ReadRetryNote(report).attempts, 1);

    // A start before that time leaves it alone.
    EXPECT_EQ(RunGame(env, args, log), 0);
    EXPECT_EQ(Count(log, "Crash report pending: " + report.string()), 1) << log;
    {
        std::lock_guard lock(m);
        EXPECT_EQ(received.size(), 1u) << "sent again before its time";
        answer = 200;
    }
    std::ofstream(engine::crash::RetryNotePath(report)) << "attempts 1\nnext 0\n";  // as if the time had come
    EXPECT_EQ(RunGame(env, args, log), 0);
    EXPECT_NE(log.find("Crash report sent: " + report.filename().string()), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(report));
    EXPECT_FALSE(fs::exists(engine::crash::RetryNotePath(report)));
    {
        std::lock_guard lock(m);
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[1].first, report.filename().string());
        EXPECT_NE(received[1].second.find("CrashForTest"), std::string::npos);
    }

    EXPECT_EQ(RunGame(env, args, log), 0);
    EXPECT_EQ(log.find("Crash report pending"), std::string::npos) << log;
    std::lock_guard lock(m);
    EXPECT_EQ(received.size(), 2u);
}

// Only the collector's own 2xx counts: a redirect, which would turn the POST into a GET that
// anything answers, keeps the report.
TEST(CrashReports, ARedirectedSendKeepsTheReport) {
    testing_support::LoopbackServer server;
    std::atomic<int> posts{0}, gets{0};
    server.http.Post("/crashes", [&](const httplib::Request&, httplib::Response& res) {
        ++posts;
        res.set_redirect("/elsewhere", 302);
    });
    server.http.Get("/elsewhere", [&](const httplib::Request&, httplib::Response& res) {
        ++gets;
        res.set_content("ok", "text/plain");
    });
    server.Start();
    fs::path dir = Scratch("crash-report-redirect");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path report = dir / "crash-20261224T060000Z-1.txt";
    std::ofstream(report) << "Velmora crash report\n";
    {
        engine::crash::SendSettings settings;
        settings.url = server.Url("/crashes");
        engine::crash::ReportSender sender(settings, {report});
        sender.Finish(10.0);
    }
    EXPECT_EQ(posts.load(), 1);
    EXPECT_EQ(gets.load(), 0);
    EXPECT_TRUE(fs::exists(report));
}

// The command line's address reaches the game: the four lines of a good fetch, in order.
TEST(RemoteConfigCommandLine, TheGameFetchesFromTheAddressGiven) {
    testing_support::LoopbackServer server;
    server.http.Get("/config.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"show_interstitial_ads_interval": 45})", "application/json");
    });
    server.Start();
    fs::path data = Scratch("remote-config-data");
    fs::remove_all(data);
    std::string log;
    ASSERT_EQ(RunGame("", "--headless --frames 1200 --data-dir " + data.string() + " --remote-config " + server.Url("/config.json"), log), 0);
    size_t at = 0;
    for (const char* line : {"RemoteConfig configured and ready!", "Fetching data...", "Fetch completed successfully!",
                             "Remote data loaded and ready (last fetch time "}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    EXPECT_NE(RunGame("", "--headless --frames 1 --remote-config ftp://127.0.0.1/config.json", log), 0);
    EXPECT_NE(log.find("--remote-config needs an http:// or https:// address"), std::string::npos) << log;
}

namespace {

// A copy of the content whose services.json is changed by `edit`.
fs::path ContentWith(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
    fs::path content = Scratch(name);
    fs::remove_all(content);
    fs::copy(engine::ContentDir(), content, fs::copy_options::recursive);
    auto services = nlohmann::json::parse(Read(content / "services.json"));
    edit(services);
    std::ofstream(content / "services.json") << services.dump(2);
    return content;
}

// `n` made-up reports in a fresh data folder, a minute apart, oldest first.
std::vector<fs::path> FakeReports(const fs::path& data, int n) {
    fs::remove_all(data);
    fs::create_directories(data / "crashes");
    std::vector<fs::path> out;
    for (int i = 0; i < n; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "crash-20261224T06%02d00Z-%d.txt", i, 100 + i);
        out.push_back(data / "crashes" / name);
        std::ofstream(out.back()) << "Velmora crash report " << i << "\n";
    }
    return out;
}

}  // namespace

// However many crashes there were, only the newest reports stay, with one line about the rest;
// a collector that keeps failing is not asked again at every start, each failure waits longer.
TEST(CrashReports, OnlyTheNewestAreKeptAndAFailedSendWaitsLongerEachTime) {
    testing_support::LoopbackServer server;
    std::atomic<int> posts{0};
    server.http.Post("/crashes", [&](const httplib::Request&, httplib::Response& res) {
        ++posts;
        res.status = 500;
    });
    server.Start();
    fs::path content = ContentWith("crash-report-500-content", [&](nlohmann::json& s) { s["crashReportUrl"] = server.Url("/crashes"); });
    fs::path data = Scratch("crash-report-500");
    auto reports = FakeReports(data, 25);
    std::ofstream(engine::crash::RetryNotePath(reports[0])) << "attempts 3\nnext 0\n";
    const std::string env = "VELMORA_CONTENT_DIR=" + content.string();
    const std::string args = "--headless --frames 300 --data-dir " + data.string();
    std::string log;

    EXPECT_EQ(RunGame(env, args, log), 0);
    EXPECT_EQ(Count(log, "Crash reports: 15 older ones removed, the newest 10 kept"), 1) << log;
    EXPECT_EQ(Count(log, "Crash report pending: "), 10) << log;
    EXPECT_EQ(Count(log, "Crash report not accepted (HTTP 500)"), 10) << log;
    EXPECT_EQ(engine::crash::PendingReports(data / "crashes"),
              std::vector<fs::path>(reports.end() - 10, reports.end()));
    EXPECT_FALSE(fs::exists(engine::crash::RetryNotePath(reports[0]))) << "a removed report takes its note along";
    EXPECT_EQ(posts.load(), 10);
    for (size_t i = 15; i < reports.size(); ++i) EXPECT_EQ(engine::crash::ReadRetryNote(reports[i]).attempts, 1);

    EXPECT_EQ(RunGame(env, args, log), 0);
    EXPECT_EQ(posts.load(), 10) << "a second start at once sends nothing again";
    EXPECT_EQ(log.find("older ones removed"), std::string::npos) << log;

    // The wait grows: one minute, then four times longer after each failure, at most a day.
    const struct {
        int attempts;
        int64_t wait;
    } waits[] = {{0, 60}, {1, 240}, {2, 960}, {3, 3840}, {5, 61440}, {6, 86400}, {40, 86400}};
    for (const auto& w : waits) {
        auto next = engine::crash::AfterFailure({w.attempts, 0}, 1000);
        EXPECT_EQ(next.attempts, w.attempts + 1);
        EXPECT_EQ(next.nextUnixSeconds, 1000 + w.wait) << w.attempts;
    }
}

// A collector that never answers does not hold the closing game, however long the content lets
// it wait: what was not sent stays for the next start.
TEST(CrashReports, QuittingDoesNotWaitForACollectorThatNeverAnswers) {
    testing_support::LoopbackServer server;
    std::atomic<int> posts{0};
    server.http.Post("/crashes", [&](const httplib::Request&, httplib::Response& res) {
        ++posts;
        server.release.Wait(600.0);  // until the test ends
        res.status = 200;
    });
    server.Start();
    fs::path content = ContentWith("crash-report-silent-content", [&](nlohmann::json& s) {
        s["crashReportUrl"] = server.Url("/crashes");
        s["crashReportShutdownWaitSeconds"] = 600;
    });
    fs::path data = Scratch("crash-report-silent");
    auto reports = FakeReports(data, 1);
    std::string log;
    EXPECT_EQ(RunGame("VELMORA_CONTENT_DIR=" + content.string(), "--headless --frames 600 --data-dir " + data.string(), log), 0);
    EXPECT_TRUE(fs::exists(reports[0]));
    EXPECT_FALSE(fs::exists(engine::crash::RetryNotePath(reports[0]))) << "an unanswered send is no failure";
}

// Reports go over plain http only to this machine; elsewhere only over verified https.
TEST(CrashReports, APlainHttpCollectorElsewhereIsRefused) {
    fs::path content = ContentWith("crash-report-http-content", [](nlohmann::json& s) { s["crashReportUrl"] = "http://collector.example/crashes"; });
    fs::path data = Scratch("crash-report-http");
    auto reports = FakeReports(data, 1);
    std::string log;
    EXPECT_EQ(RunGame("VELMORA_CONTENT_DIR=" + content.string(), "--headless --frames 60 --data-dir " + data.string(), log), 0);
    EXPECT_NE(log.find("Crash reports are kept: the report address is refused: plain http is only allowed to the loopback"),
              std::string::npos) << log;
    EXPECT_TRUE(fs::exists(reports[0]));
}
