// Remote configuration against a real HTTP server on the loopback address: defaults, the
// fetched values after activation, every failure path, and the frame that never waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <dlfcn.h>
#include <netdb.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/net/http.h"
#include "engine/platform/engine_systems.h"
#include "game/scene/content_error.h"
#include "game/scene/services_builder.h"
#include "game/services/remote_config_manager.h"
#include "tests/support/harness.h"
#include "tests/support/loopback_server.h"

// Name lookups of one made-up host hang until the test lets them go, so a test can close the game
// while its address is still being looked up; every other name is looked up as usual.
namespace {
constexpr const char* kSlowHost = "slow-lookup.velmora.test";
// Built on first use and shared by the lookup below and the test that opens it. As a static it
// lives as long as the process, so a lookup thread that outlasts its test's scene still has a gate
// to wait on.
testing_support::Gate& LookupGate() {
    static testing_support::Gate gate;
    return gate;
}
// Written on the thread doing the lookup and polled on the test's thread, hence atomic. The first
// says the lookup has begun, the second that it is about to return.
std::atomic<bool> g_lookupAsked{false}, g_lookupAnswered{false};
}  // namespace

// A definition with C linkage in the test binary is found before the C library's, so lookups made
// through the dynamic linker arrive here. The signature must stay that of the system function.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    // RTLD_NEXT finds the next definition after this one, the system's. Asking for the default one
    // would find this function again and recurse without end. The static is set once, even when
    // several threads call at the same time.
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    // A null node is a legal argument, meaning a local address, and must not reach the string_view
    // constructor, which would read through it.
    if (node && std::string_view(node) == kSlowHost) {
        g_lookupAsked = true;
        // The wait is bounded, so a test that fails before opening the gate does not leave the
        // lookup hanging for good. The failure returned afterwards leaves the result pointer
        // unset.
        LookupGate().Wait(20.0);
        g_lookupAnswered = true;
        return EAI_NONAME;
    }
    return real(node, service, hints, res);
}

using testing_support::LogCapture;
using testing_support::LoopbackServer;
using testing_support::TestScene;
namespace fs = std::filesystem;

namespace {

// Only the start of the line, because the fetch time that follows differs on each run. The log is
// searched by part, so this is enough to find it.
constexpr const char* kReady = "Remote data loaded and ready (last fetch time ";

// The scene sits behind a pointer so that a test can destroy it to close the game, or replace it
// to launch again. Members go in reverse order, so the server outlives the scene that talks to it.
// After the scene is reset, rc points to nothing usable until Build runs again.
struct RemoteConfigFixture : ::testing::Test {
    LoopbackServer server;
    std::unique_ptr<TestScene> ts = std::make_unique<TestScene>();
    LogCapture log;
    RemoteConfigManager* rc = nullptr;
    // Counted by handlers on the server's threads and read by the test, hence atomic.
    std::atomic<int> requests{0};
    std::string cacheControl;

    // A manager with three variables of each kind's list, fetching `path` from the server.
    void Build(const std::string& path, double timeoutSeconds = 5.0) {
        engine::EnsureEngineSystems(ts->scene());
        engine::Node* n = (*ts)->CreateNode("RemoteConfigManager");
        // Kept inactive until the variables, address and timeouts are set, so the manager starts
        // with the complete configuration.
        n->SetActive(false);
        rc = n->AddComponent<RemoteConfigManager>();
        rc->remoteConfigBoolVariables = {{"flag", false}};
        rc->remoteConfigNumberVariables = {{"show_interstitial_ads_interval", 30.0}};
        rc->remoteConfigStringVariables = {{"greeting", "hello"}};
        // An empty path leaves the address empty. Some tests then put in an address of their own,
        // which still counts as long as it happens before the first frame is stepped. With a path,
        // the server has to be started first, as its address includes the port.
        rc->remoteConfig.url = path.empty() ? "" : server.Url(path);
        rc->remoteConfig.connectTimeoutSeconds = timeoutSeconds;
        rc->remoteConfig.fetchTimeoutSeconds = timeoutSeconds;
        n->SetActive(true);
    }
    void Serve(const std::string& path, int status, std::string body, std::string retryAfter = "") {
        // The handler runs long after this function has returned, so the path, status, body and
        // header are captured by copy. Only the fixture itself is captured by pointer.
        server.http.Get(path, [=, this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            cacheControl = req.get_header_value("Cache-Control");
            res.status = status;
            if (!retryAfter.empty()) res.set_header("Retry-After", retryAfter);
            res.set_content(body, "application/json");
        });
    }
    // Steps frames, letting real time pass, until the line is logged; the frame count.
    int StepUntilLogged(const std::string& line, double maxSeconds = 10.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
        int frames = 0;
        // The fetch runs in real time while the scene's clock moves only by steps. The short sleep
        // gives the network threads time to work between frames, and the steady clock bounds the
        // wait even if the system time is changed.
        while (!log.Contains(line) && std::chrono::steady_clock::now() < end) {
            ts->Step();
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A line that is already in the log gives 0 and a wait that ran out gives -1. Callers that
        // ask for more than 0 therefore also require that the line came during the stepping.
        return log.Contains(line) ? frames : -1;
    }
    size_t IndexOf(const std::string& part) const {
        for (size_t i = 0; i < log.lines().size(); ++i)
            if (log.lines()[i].find(part) != std::string::npos) return i;
        // Not found is the largest size_t, so an ordering check fails when its left side is
        // missing. A missing right side would pass and has to be ruled out separately.
        return size_t(-1);
    }
    void ExpectDefaults() {
        EXPECT_FALSE(rc->GetBoolFromRemoteConfig("flag"));
        EXPECT_EQ(rc->GetNumberFromRemoteConfig("show_interstitial_ads_interval"), 30.0);
        EXPECT_EQ(rc->GetStringFromRemoteConfig("greeting"), "hello");
    }
};

}  // namespace

TEST_F(RemoteConfigFixture, FetchedValuesReplaceTheDefaultsOnlyOnceActive) {
    // Holds back the server's answer, so the defaults can be read while the request is certainly
    // still open.
    testing_support::Gate answer;
    server.http.Get("/config.json", [&](const httplib::Request& req, httplib::Response& res) {
        cacheControl = req.get_header_value("Cache-Control");
        answer.Wait(10.0);
        res.set_content(R"({"flag": true, "show_interstitial_ads_interval": 45, "greeting": "hi"})", "application/json");
    });
    server.Start();
    Build("/config.json");
    ExpectDefaults();  // before the first frame's check
    ts->Step(3);
    ASSERT_TRUE(rc->isRemoteConfigInitialized);
    EXPECT_EQ(rc->dependencyStatus, DependencyStatus::Available);
    ExpectDefaults();  // the fetch is under way: the defaults answer
    answer.Open();
    ASSERT_GT(StepUntilLogged(kReady), 0);
    EXPECT_TRUE(rc->GetBoolFromRemoteConfig("flag"));
    EXPECT_EQ(rc->GetNumberFromRemoteConfig("show_interstitial_ads_interval"), 45.0);
    EXPECT_EQ(rc->GetStringFromRemoteConfig("greeting"), "hi");
    EXPECT_NE(cacheControl.find("no-cache"), std::string::npos);

    // Each of the first three indexes stands once on the left of a comparison, so a missing line
    // fails there. The last line is known to exist, as the wait above ended on it.
    size_t ready = IndexOf("RemoteConfig configured and ready!"), fetching = IndexOf("Fetching data..."),
           done = IndexOf("Fetch completed successfully!"), loaded = IndexOf(kReady);
    EXPECT_LT(ready, fetching);
    EXPECT_LT(fetching, done);
    EXPECT_LT(done, loaded);
    EXPECT_NE(log.lines()[loaded].find("Z)."), std::string::npos) << log.lines()[loaded];
    // One fetch per launch.
    ts->Step(30);
    EXPECT_EQ(log.Count("Fetching data..."), 1);
}

TEST_F(RemoteConfigFixture, AFailedFetchLogsWhyAndKeepsTheDefaults) {
    // 70 KiB is 71680 bytes, over the 65536 that services.json gives as the body limit.
    const std::string big(70 * 1024, ' ');
    struct Case {
        const char* path;
        const char* why;  // in the detail line
    } cases[] = {
        {"/500", "HTTP 500"},
        {"/not-json", "not JSON"},
        {"/array", "not a JSON object"},
        {"/too-big", "body too large"},
        {"/too-big-chunked", "body too large"},
        {"/missing", "HTTP 404"},
        {"/to-file", "bad address"},  // a redirect is followed to http and https only
    };
    // No handler is registered for /missing, so the server's own 404 answers that case.
    Serve("/500", 500, "{}");
    Serve("/not-json", 200, "show_interstitial_ads_interval=45");
    Serve("/array", 200, "[1, 2]");
    Serve("/too-big", 200, "{\"greeting\": \"" + big + "\"}");
    server.http.Get("/too-big-chunked", [&](const httplib::Request&, httplib::Response& res) {
        // A chunked answer has no Content-Length, so its size shows only as it is read. The
        // opening is 14 bytes, then blocks of 8192 follow while the offset is under 102400: 13
        // blocks, 106510 bytes in all, well past the limit.
        res.set_chunked_content_provider("application/json", [&](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) sink.write("{\"greeting\": \"", 14);
            else if (offset < 100 * 1024) sink.write(big.data(), 8 * 1024);
            else sink.done();
            return true;
        });
    });
    server.http.Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
    server.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log.Clear();
        // The manager fetches once per launch, so each case needs a new scene. Build then points
        // rc at the new manager.
        ts = std::make_unique<TestScene>();
        Build(c.path);
        ASSERT_GT(StepUntilLogged("Fetch failed for unknown reason"), 0);
        EXPECT_TRUE(log.Contains("Fetch encountered an error."));
        EXPECT_TRUE(log.Contains(c.why));
        EXPECT_FALSE(log.Contains("Fetch completed successfully!"));
        EXPECT_FALSE(log.Contains(kReady));
        ExpectDefaults();
    }
}

TEST_F(RemoteConfigFixture, ThrottledFetchNamesTheEndOfTheWait) {
    Serve("/config.json", 429, "{}", "120");
    server.Start();
    Build("/config.json");
    // The moment the answer arrived is not known, only that it lies between these two readings of
    // the clock.
    auto before = std::chrono::system_clock::now();
    ASSERT_GT(StepUntilLogged("Fetch throttled until "), 0);
    auto after = std::chrono::system_clock::now();
    EXPECT_TRUE(log.Contains("Fetch encountered an error."));
    EXPECT_FALSE(log.Contains("Fetch failed for unknown reason"));
    // The end time is 120 s after the answer came.
    std::string line = log.lines()[IndexOf("Fetch throttled until ")];
    bool found = false;
    // Tries each second from one before the first reading to one after the second. With readings
    // at 10:00:00.4 and 10:00:01.1, the candidates include 10:02:00 and 10:02:01. The extra second
    // on each side covers rounding at the ends.
    for (auto t = before - std::chrono::seconds(1); t <= after + std::chrono::seconds(1); t += std::chrono::seconds(1))
        found |= line == "Fetch throttled until " + engine::net::FormatUtc(t + std::chrono::seconds(120));
    EXPECT_TRUE(found) << line;
    ExpectDefaults();

    auto now = std::chrono::system_clock::now();
    using engine::net::RetryAfterEnd;
    // An empty or unreadable header means no wait, so the end is the present moment. A huge number
    // of seconds is capped at 7 days, and a date in the past does not give an end before now.
    EXPECT_EQ(RetryAfterEnd("", now), now);
    EXPECT_EQ(RetryAfterEnd("soon", now), now);
    EXPECT_EQ(RetryAfterEnd("99999999999", now), now + std::chrono::hours(24 * 7));
    EXPECT_EQ(RetryAfterEnd("Wed, 21 Oct 2015 07:28:00 GMT", now), now);  // already past
}

// The accessors read the active value as the type asked for; a fetched value is taken as its
// key's type when it reads as one, and a fetched key without a default is kept.
TEST_F(RemoteConfigFixture, TheAccessorsConvertAndFetchedKeysWithoutADefaultAreKept) {
    // Before any fetch, the configured defaults answer through every accessor.
    Build("");
    EXPECT_EQ(rc->GetStringFromRemoteConfig("show_interstitial_ads_interval"), "30");
    EXPECT_EQ(rc->GetStringFromRemoteConfig("flag"), "false");
    EXPECT_EQ(rc->GetNumberFromRemoteConfig("flag"), 0.0);

    ts = std::make_unique<TestScene>();
    Serve("/config.json", 200,
          R"({"flag": "TRUE", "show_interstitial_ads_interval": "45", "greeting": 12.5, "extra": true,
              "ratio": 0.1, "label": "7", "word": "soon"})");
    server.Start();
    Build("/config.json");
    ASSERT_GT(StepUntilLogged(kReady), 0);
    EXPECT_FALSE(log.Contains("ignored")) << "every value reads as its key's type";
    const struct {
        const char* key;
        bool asBool;
        double asNumber;
        const char* asText;
    } cases[] = {
        {"flag", true, 1.0, "true"},
        {"show_interstitial_ads_interval", false, 45.0, "45"},
        {"greeting", false, 12.5, "12.5"},
        {"extra", true, 1.0, "true"},  // no default: kept as it came
        {"ratio", false, 0.1, "0.1"},
        {"label", false, 7.0, "7"},
        {"word", false, 0.0, "soon"},
        {"unknown", false, 0.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(rc->GetBoolFromRemoteConfig(c.key), c.asBool);
        EXPECT_EQ(rc->GetNumberFromRemoteConfig(c.key), c.asNumber);
        EXPECT_EQ(rc->GetStringFromRemoteConfig(c.key), c.asText);
    }
}

TEST_F(RemoteConfigFixture, AValueThatDoesNotReadAsItsKeysTypeIsIgnoredByName) {
    Serve("/config.json", 200, R"({"flag": 2, "show_interstitial_ads_interval": "soon", "greeting": "hi", "list": [1]})");
    server.Start();
    Build("/config.json");
    ASSERT_GT(StepUntilLogged(kReady), 0);
    EXPECT_TRUE(log.Contains("'flag' should be a bool but is a number '2'; ignored"));
    EXPECT_TRUE(log.Contains("'show_interstitial_ads_interval' should be a number but is a string 'soon'; ignored"));
    EXPECT_TRUE(log.Contains("'list' is an array, not a bool, number or text; ignored"));
    EXPECT_FALSE(rc->GetBoolFromRemoteConfig("flag"));
    EXPECT_EQ(rc->GetNumberFromRemoteConfig("show_interstitial_ads_interval"), 30.0);
    EXPECT_EQ(rc->GetStringFromRemoteConfig("greeting"), "hi");
    EXPECT_EQ(rc->GetStringFromRemoteConfig("list"), "");
}

// Whatever the server names cannot forge a log line or steer a terminal, and a document full of
// bad values cannot flood the log.
TEST_F(RemoteConfigFixture, TheServerCannotForgeOrFloodTheLog) {
    nlohmann::json doc = nlohmann::json::object();
    doc["x\n12:00:00.000 [error] Save file damaged"] = nullptr;
    doc["\x1b]0;owned\x07\x1b[31mred"] = nullptr;
    doc[std::string(300, 'k')] = nullptr;
    for (int i = 0; i < 100; ++i) doc["~bad" + std::to_string(i)] = nlohmann::json::array();  // sorted last
    doc["show_interstitial_ads_interval"] = "4\n[error] forged\x1b[2J";
    Serve("/config.json", 200, doc.dump());
    server.Start();
    Build("/config.json");
    ASSERT_GT(StepUntilLogged(kReady), 0);
    int ignoredLines = 0;
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find_first_of("\n\r\x1b\x07"), std::string::npos) << line;
        EXPECT_LT(line.size(), 300u) << line;
        ignoredLines += line.find("; ignored") != std::string::npos;
    }
    EXPECT_EQ(ignoredLines, engine::net::RemoteConfig::kMostWarnings);
    EXPECT_EQ(log.Count("Remote config: 99 more values ignored"), 1);
    // The first lines name the forged keys, escaped and cut.
    EXPECT_TRUE(log.Contains("'x\\n12:00:00.000 [error] Save file damaged' is null"));
    EXPECT_TRUE(log.Contains("'\\x1b]0;owned\\x07\\x1b[31mred' is null"));
    EXPECT_TRUE(log.Contains("'" + std::string(64, 'k') + "... (300 bytes)' is null"));
    EXPECT_TRUE(log.Contains("is a string '4\\n[error] forged\\x1b[2J'; ignored"));
    EXPECT_EQ(engine::log::Printable("x\n[error]\x1b[31m\\ \xc2\x9b\xff\xc3\xa9"), "x\\n[error]\\x1b[31m\\\\ \\xc2\\x9b\\xff\xc3\xa9");
    EXPECT_EQ(engine::log::Printable(std::string(100, 'k'), 8), "kkkkkkkk... (100 bytes)");
}

// A user name or password would cross the network in clear over plain http: such an address is
// refused with a line that says why, and nothing is asked of it.
TEST_F(RemoteConfigFixture, CredentialsInAPlainHttpAddressAreRefused) {
    Serve("/config.json", 200, R"({"greeting": "hi"})");
    server.Start();
    Build("");
    rc->remoteConfig.url = "http://player:secret@127.0.0.1:" + std::to_string(server.port()) + "/config.json";
    ts->Step(60);
    EXPECT_EQ(rc->dependencyStatus, DependencyStatus::UnavailableInvalid);
    EXPECT_TRUE(log.Contains("The remote configuration address is refused: it holds a user name or password")) << log.lines().size();
    EXPECT_FALSE(log.Contains("secret"));
    EXPECT_FALSE(log.Contains("Fetching data..."));
    EXPECT_EQ(requests, 0);
    ExpectDefaults();

    using engine::net::UrlRefusal;
    const struct {
        const char* url;
        bool loopbackOnly;
        bool refused;
    } cases[] = {
        {"http://127.0.0.1:8080/c", false, false},      {"https://user:pw@example.com/c", false, false},
        {"http://user@example.com/c", false, true},     {"http://:pw@example.com/c", false, true},
        {"http://example.com/c", true, true},           {"https://example.com/c", true, false},
        {"http://localhost:9/c", true, false},          {"http://[::1]:9/c", true, false},
        {"http://127.0.0.2/c", true, false},            {"http://127.0.0.1.example.com/c", true, true},
        {"ftp://127.0.0.1/c", false, true},
    };
    for (const auto& c : cases) EXPECT_EQ(!UrlRefusal(c.url, c.loopbackOnly).empty(), c.refused) << c.url;
}

TEST_F(RemoteConfigFixture, ASlowServerTimesOutWhileTheFramesGoOn) {
    server.http.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        server.release.Wait(30.0);
        res.set_content("{}", "application/json");
    });
    server.Start();
    // Both timeouts are 0.3 s, far below the 30 s for which the handler may hold its answer, so
    // the client has to give up first.
    Build("/slow", 0.3);
    int frames = StepUntilLogged("Fetch failed for unknown reason");
    ASSERT_GT(frames, 0);
    // The frames kept coming while the request waited (a frame that waited would be the only one).
    EXPECT_GT(frames, 5);
    EXPECT_TRUE(log.Contains("Fetch encountered an error."));
    EXPECT_TRUE(log.Contains("timed out"));
    ExpectDefaults();
}

TEST_F(RemoteConfigFixture, ClosingTheGameDuringAFetchCancelsItAtOnce) {
    server.http.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        server.release.Wait(60.0);
        res.set_content("{}", "application/json");
    });
    server.Start();
    Build("/slow", 60.0);
    ts->Step(3);
    ASSERT_TRUE(log.Contains("Fetching data..."));
    // Waits up to 10 s, without stepping frames, until the handler has the request. Closing
    // earlier could catch the fetch before it had connected, which is a different case.
    for (int i = 0; i < 5000 && requests == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(requests, 1);
    ts.reset();  // the game closes; a 60 s fetch must not hold it
    EXPECT_TRUE(log.Contains("Fetch canceled."));
    EXPECT_FALSE(log.Contains("Fetch encountered an error."));
}

// A lookup of the server's name that hangs does not hold the closing game either.
TEST_F(RemoteConfigFixture, ClosingTheGameDuringANameLookupDoesNotWaitForIt) {
    Build("");
    // The address is set after Build but before the first frame, so the first check already sees
    // it. The server is not needed, as the name never resolves.
    rc->remoteConfig.url = std::string("http://") + kSlowHost + "/config.json";
    ts->Step(3);
    ASSERT_TRUE(log.Contains("Fetching data..."));
    for (int i = 0; i < 5000 && !g_lookupAsked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(g_lookupAsked);
    ts.reset();
    EXPECT_TRUE(log.Contains("Fetch canceled."));
    // The gate is still shut here, so the flag can be true only if closing lasted until the
    // lookup's own 20 s wait ran out.
    EXPECT_FALSE(g_lookupAnswered) << "closing waited for the name lookup";
    LookupGate().Open();
    // The abandoned lookup is still inside the function above. Letting it finish keeps it from
    // running on into later tests.
    for (int i = 0; i < 5000 && !g_lookupAnswered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// An https server whose certificate nobody vouches for is not talked to.
TEST_F(RemoteConfigFixture, AnHttpsServerWithAnUntrustedCertificateIsRefused) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_TRUE(key);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago until an hour from now, and named after the address it serves, so
    // the dates and the name give no reason of their own for a refusal.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same and the key signs its own certificate, so no chain leads to
    // an authority the client knows.
    X509_set_issuer_name(cert, name);
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    std::atomic<int> served{0};
    {
        httplib::SSLServer https(cert, key);
        https.Get("/config.json", [&](const httplib::Request&, httplib::Response& res) {
            ++served;
            res.set_content(R"({"greeting": "hi"})", "application/json");
        });
        // Binding before the thread starts makes the port known here, ready to go into the
        // address.
        int port = https.bind_to_any_port("127.0.0.1");
        std::thread listen([&] { https.listen_after_bind(); });
        Build("");
        rc->remoteConfig.url = "https://127.0.0.1:" + std::to_string(port) + "/config.json";
        // An expectation rather than an assertion: returning early would destroy a thread that has
        // not been joined, which ends the whole process.
        EXPECT_GT(StepUntilLogged("Fetch failed for unknown reason"), 0);
        https.stop();
        listen.join();
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    EXPECT_TRUE(log.Contains("certificate")) << "the failure names the certificate";
    // The refusal comes during the handshake, so no request ever reaches the handler.
    EXPECT_EQ(served, 0);
    ExpectDefaults();
}

TEST_F(RemoteConfigFixture, WithoutAnAddressOrWithAnotherSchemeNothingIsFetched) {
    struct Case {
        std::string url;
        const char* status;
        engine::log::Level level;  // no address is the usual case, a refused one a fault
    } cases[] = {{"", "UnavailableMissing", engine::log::Level::Info},
                 {"ftp://127.0.0.1/config.json", "UnavailableInvalid", engine::log::Level::Error},
                 {"file:///etc/passwd", "UnavailableInvalid", engine::log::Level::Error}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        log.Clear();
        ts = std::make_unique<TestScene>();
        Build("");
        rc->remoteConfig.url = c.url;
        ts->Step(60);
        EXPECT_EQ(log.Count(std::string("Could not resolve all remote configuration dependencies: ") + c.status, c.level), 1);
        EXPECT_FALSE(rc->isRemoteConfigInitialized);
        EXPECT_FALSE(log.Contains("Fetching data..."));
        ExpectDefaults();  // the configured defaults still answer
        EXPECT_EQ(rc->GetNumberFromRemoteConfig("greeting"), 0.0);  // a key of another kind
        EXPECT_EQ(rc->GetStringFromRemoteConfig("unknown"), "");
    }
}

TEST(RemoteConfigAddress, CommandLineThenEnvironmentThenContent) {
    // The command line's address is a static and the environment belongs to the process, so both
    // are cleared before and after. A leftover would change the address for other tests in the
    // same run.
    RemoteConfigManager::commandLineUrl = "";
    unsetenv("VELMORA_REMOTE_CONFIG_URL");
    EXPECT_EQ(RemoteConfigManager::ResolveUrl("http://content/"), "http://content/");
    setenv("VELMORA_REMOTE_CONFIG_URL", "http://env/", 1);
    EXPECT_EQ(RemoteConfigManager::ResolveUrl("http://content/"), "http://env/");
    RemoteConfigManager::commandLineUrl = "http://line/";
    EXPECT_EQ(RemoteConfigManager::ResolveUrl("http://content/"), "http://line/");
    RemoteConfigManager::commandLineUrl = "";
    unsetenv("VELMORA_REMOTE_CONFIG_URL");
}

TEST(ServicesContent, TheListsLoadAndAKeyGivenTwiceIsAContentError) {
    ServicesConfig real = LoadServicesConfig(engine::ContentDir() / "services.json");
    bool hasInterval = false;
    for (auto& v : real.numberVariables) hasInterval |= v.variableName == "show_interstitial_ads_interval";
    EXPECT_TRUE(hasInterval);
    EXPECT_EQ(real.fetchTimeoutSeconds, 10.0);
    EXPECT_EQ(real.connectTimeoutSeconds, 5.0);
    EXPECT_EQ(real.maxBodyBytes, 65536u);

    fs::path file = fs::path(testing::TempDir()) / ("services-" + std::to_string(getpid()) + ".json");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded. The key "interval" stands in both the number and the string list: keys must be
    // unique across the lists, and the error names the later place.
    std::ofstream(file) << R"({
      "remoteConfigBoolVariables": [{"variableName": "ads_on", "defaultBoolValue": true}],
      "remoteConfigNumberVariables": [{"variableName": "interval", "defaultNumberValue": 30}],
      "remoteConfigStringVariables": [{"variableName": "interval", "defaultStringValue": "x"}]
    })";
    try {
        LoadServicesConfig(file);
        FAIL() << "no content error";
    } catch (const content::ContentError& e) {
        EXPECT_EQ(e.field, "remoteConfigStringVariables[0].variableName");
        EXPECT_NE(std::string(e.what()).find("'interval'"), std::string::npos) << e.what();
    }
    // A number in quotes is a string in JSON and is not converted.
    std::ofstream(file) << R"({"remoteConfigNumberVariables": [{"variableName": "n", "defaultNumberValue": "30"}]})";
    EXPECT_THROW(LoadServicesConfig(file), content::ContentError);
}

TEST(Messaging, UnavailableOnADesktopAndTheTokenIsNeverLogged) {
    TestScene ts;
    LogCapture log;
    engine::EnsureEngineSystems(ts.scene());
    auto* rc = ts->CreateNode("RemoteConfigManager")->AddComponent<RemoteConfigManager>();
    ts.Step(2);
    EXPECT_EQ(log.Count("Could not resolve all messaging dependencies: UnavailableMissing", engine::log::Level::Info), 1)
        << "no push service on a desktop is expected, not an error";
    EXPECT_EQ(log.Count("Could not resolve all crash reporting dependencies: UnavailableMissing"), 1);
    EXPECT_FALSE(rc->messagingSubscribed());
    // The three checks start in order: remote configuration, crash reporting, messaging.
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_NE(log.lines()[0].find("remote configuration"), std::string::npos);
    EXPECT_NE(log.lines()[1].find("crash reporting"), std::string::npos);
    EXPECT_NE(log.lines()[2].find("messaging"), std::string::npos);

    log.Clear();
    rc->OnTokenReceived(nullptr, TokenReceivedEventArgs{"secret-token-123"});
    rc->OnMessageReceived(nullptr, MessageReceivedEventArgs{PushMessage{"/topics/news"}});
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_FALSE(log.Contains("secret-token-123"));
    EXPECT_TRUE(log.Contains("Received a new message from: /topics/news"));
}
