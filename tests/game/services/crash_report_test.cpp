// Crash reports end to end on the real binary: a crash leaves a report naming the crashing
// function, the next start names it, and with a collector configured the next start sends it
// and removes it once the collector has accepted it.
#include <gtest/gtest.h>

#include <atomic>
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

    // The collector turns it away: it stays for the next start.
    EXPECT_EQ(RunGame(env, args, log), 0);
    EXPECT_NE(log.find("Crash report not accepted (HTTP 503), kept: " + report.filename().string()), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(report));

    {
        std::lock_guard lock(m);
        answer = 200;
    }
    EXPECT_EQ(RunGame(env, args, log), 0);
    EXPECT_NE(log.find("Crash report sent: " + report.filename().string()), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(report));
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
