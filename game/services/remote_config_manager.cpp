#include "game/services/remote_config_manager.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/crash/crash_handler.h"
#include "engine/crash/report_sender.h"
#include "engine/net/http.h"

namespace net = engine::net;

const char* ToString(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Reached only by a value outside the enumeration, for instance one made by a cast.
    return "UnavailableOther";
}

// The command line wins over the environment variable, which wins over the address from the
// content. An environment variable that is set but empty is passed over.
std::string RemoteConfigManager::ResolveUrl(const std::string& contentUrl) {
    if (!commandLineUrl.empty()) return commandLineUrl;
    if (const char* env = std::getenv("VELMORA_REMOTE_CONFIG_URL"); env && *env) return env;
    return contentUrl;
}

RemoteConfigManager::RemoteConfigManager() = default;

RemoteConfigManager::~RemoteConfigManager() {
    // Closing the game during a fetch cancels it at once, whatever the server is doing.
    if (service_) service_->CancelFetch();
    // Closing the game waits a moment at most for a collector; what is not sent stays.
    if (crashSender_) crashSender_->Finish(std::clamp(crashReportShutdownWaitSeconds, 0.0, kMostShutdownWaitSeconds));
    if (ins == this) ins = nullptr;
}

// Posts `fn` to the scene's queue with a weak reference, so a job that outlives this component
// does nothing. The locked pointer keeps the component in memory during the call. `fn` receives
// the component as its argument and should not capture `this`, which would bypass that check.
template <typename F> void RemoteConfigManager::OnMainThread(F fn) {
    engine::MainThreadQueue::Of(*node()->scene()).Post([w = weak(), fn = std::move(fn)] {
        auto self = w.lock();
        if (self && self->IsAlive()) fn(*static_cast<RemoteConfigManager*>(self.get()));
    });
}

// The three set-ups do not depend on each other: an unavailable one logs its error and the others
// still go ahead.
void RemoteConfigManager::OnStart() {
    InitializeRemoteConfig();
    InitializeCrashReporting();
    InitializeMessaging();
}

void RemoteConfigManager::InitializeRemoteConfig() {
    // The check: an address to fetch from, and one this game may fetch (http or https only,
    // and no user name or password over plain http).
    std::string refusal = remoteConfig.url.empty() || !net::IsHttpUrl(remoteConfig.url) ? "" : net::UrlRefusal(remoteConfig.url);
    DependencyStatus status = remoteConfig.url.empty()                             ? DependencyStatus::UnavailableMissing
                              : !net::IsHttpUrl(remoteConfig.url) || !refusal.empty() ? DependencyStatus::UnavailableInvalid
                                                                                      : DependencyStatus::Available;
    OnMainThread([status, refusal](RemoteConfigManager& m) {
        m.dependencyStatus = status;
        if (!refusal.empty()) engine::log::Error("The remote configuration address is refused: {}", refusal);
        if (status != DependencyStatus::Available) {
            // No address configured is the usual case (the defaults serve); a refused one is a fault.
            engine::log::Write(status == DependencyStatus::UnavailableMissing ? engine::log::Level::Info : engine::log::Level::Error,
                               fmt::format("Could not resolve all remote configuration dependencies: {}", ToString(status)));
            return;
        }
        std::vector<std::pair<std::string, net::ConfigValue>> defaults;
        for (auto& v : m.remoteConfigBoolVariables) defaults.emplace_back(v.variableName, v.defaultBoolValue);
        for (auto& v : m.remoteConfigNumberVariables) defaults.emplace_back(v.variableName, v.defaultNumberValue);
        for (auto& v : m.remoteConfigStringVariables) defaults.emplace_back(v.variableName, v.defaultStringValue);
        m.service_ = std::make_unique<net::RemoteConfig>(m.remoteConfig, engine::MainThreadQueue::Of(*m.node()->scene()).poster());
        m.service_->SetDefaults(std::move(defaults));
        engine::log::Info("RemoteConfig configured and ready!");
        m.isRemoteConfigInitialized = true;
        m.FetchDataFromRemoteConfig();
    });
}

// May be called before the set-up is done: the initialization then ends by calling this method
// again, and that call does the fetch. With an unavailable address it ends in the logged error
// instead.
void RemoteConfigManager::FetchDataFromRemoteConfig() {
    if (isRemoteConfigInitialized) FetchDataAsync();
    else InitializeRemoteConfig();
}

// Needs `service_`, so it is reached through FetchDataFromRemoteConfig, which tests the flag
// first.
void RemoteConfigManager::FetchDataAsync() {
    engine::log::Info("Fetching data...");
    // The done callback runs on the main thread (the service posts it to the scene's queue),
    // or at once when the fetch is canceled.
    service_->FetchAsync([this](net::TaskState task) { FetchComplete(task); });
}

void RemoteConfigManager::FetchComplete(net::TaskState task) {
    // The task state only selects a log line. Whether values are activated depends on the fetch
    // status read from the service below.
    switch (task) {
        case net::TaskState::Canceled: engine::log::Info("Fetch canceled."); break;
        case net::TaskState::Faulted: engine::log::Info("Fetch encountered an error."); break;
        case net::TaskState::Completed: engine::log::Info("Fetch completed successfully!"); break;
    }
    const net::ConfigInfo& info = service_->info();
    switch (info.lastFetchStatus) {
        case net::LastFetchStatus::Success:
            // Fetched values do not answer lookups until they are activated, so a failed or
            // pending fetch leaves the earlier values in force.
            service_->Activate();
            engine::log::Info("Remote data loaded and ready (last fetch time {}).", net::FormatUtc(info.fetchTime));
            break;
        case net::LastFetchStatus::Failure:
            switch (info.lastFetchFailureReason) {
                case net::FetchFailureReason::Error: engine::log::Info("Fetch failed for unknown reason"); break;
                case net::FetchFailureReason::Throttled:
                    engine::log::Info("Fetch throttled until {}", net::FormatUtc(info.throttledEndTime));
                    break;
                case net::FetchFailureReason::Invalid: break;
            }
            break;
        case net::LastFetchStatus::Pending: engine::log::Info("Latest Fetch call still pending."); break;
    }
}

namespace {

// The configured default of `key` from whichever list holds it; none when no list does.
std::optional<net::ConfigValue> ConfiguredDefault(const RemoteConfigManager& m, const std::string& key) {
    for (auto& v : m.remoteConfigBoolVariables)
        if (v.variableName == key) return net::ConfigValue(v.defaultBoolValue);
    for (auto& v : m.remoteConfigNumberVariables)
        if (v.variableName == key) return net::ConfigValue(v.defaultNumberValue);
    for (auto& v : m.remoteConfigStringVariables)
        if (v.variableName == key) return net::ConfigValue(v.defaultStringValue);
    return std::nullopt;
}

}  // namespace

// The active value of `key`: the service's, or before the service is there (the first frame's
// check not done yet, or the service unavailable) the configured default, as it is until a
// fetch has been made active.
std::optional<net::ConfigValue> RemoteConfigManager::ActiveValue(const std::string& key) const {
    if (!service_) return ConfiguredDefault(*this, key);
    if (const net::ConfigValue* v = service_->GetValue(key)) return *v;
    return std::nullopt;
}

bool RemoteConfigManager::GetBoolFromRemoteConfig(const std::string& key) const {
    auto v = ActiveValue(key);
    return v ? net::AsBool(*v).value_or(false) : false;
}

std::string RemoteConfigManager::GetStringFromRemoteConfig(const std::string& key) const {
    auto v = ActiveValue(key);
    return v ? net::AsText(*v) : std::string();
}

double RemoteConfigManager::GetNumberFromRemoteConfig(const std::string& key) const {
    auto v = ActiveValue(key);
    return v ? net::AsNumber(*v).value_or(0.0) : 0.0;
}

void RemoteConfigManager::InitializeCrashReporting() {
    // Crash reporting is there when the game installed its crash handler at start-up.
    DependencyStatus status = engine::crash::IsInstalled() ? DependencyStatus::Available : DependencyStatus::UnavailableMissing;
    // The handler is looked up before posting, so one installed later is not noticed by this job.
    OnMainThread([status](RemoteConfigManager& m) {
        if (status == DependencyStatus::Available) m.StartCrashReporting();
        else engine::log::Error("Could not resolve all crash reporting dependencies: {}", ToString(status));
    });
}

void RemoteConfigManager::StartCrashReporting() {
    const auto dir = engine::crash::ReportsDir();
    if (size_t removed = engine::crash::PruneReports(dir))
        engine::log::Info("Crash reports: {} older ones removed, the newest {} kept", removed, engine::crash::kReportsKept);
    auto pending = engine::crash::PendingReports(dir);
    for (auto& p : pending) engine::log::Info("Crash report pending: {}", p.string());
    if (pending.empty() || crashReportUrl.empty()) return;
    // A report holds what the player did: plain http only to this machine; https is verified.
    if (std::string why = net::UrlRefusal(crashReportUrl, true); !why.empty()) {
        engine::log::Error("Crash reports are kept: the report address is refused: {}", why);
        return;
    }
    engine::crash::SendSettings settings;
    settings.url = crashReportUrl;
    settings.connectTimeoutSeconds = crashReportConnectTimeoutSeconds;
    settings.totalTimeoutSeconds = crashReportSendTimeoutSeconds;
    crashSender_ = std::make_unique<engine::crash::ReportSender>(std::move(settings), std::move(pending));
}

void RemoteConfigManager::InitializeMessaging() {
    // A desktop has no push-message service to subscribe to.
    DependencyStatus status = DependencyStatus::UnavailableMissing;
    OnMainThread([status](RemoteConfigManager& m) {
        if (status == DependencyStatus::Available) m.messagingSubscribed_ = true;
        // Expected wherever there is no push service (a desktop): a note, not an error.
        else engine::log::Info("Could not resolve all messaging dependencies: {}", ToString(status));
    });
}

// Both parameters are left unnamed, so the body has no access to the token.
void RemoteConfigManager::OnTokenReceived(const void*, const TokenReceivedEventArgs&) {
    engine::log::Info("Received a messaging registration token.");  // never the token itself
}

void RemoteConfigManager::OnMessageReceived(const void*, const MessageReceivedEventArgs& e) {
    engine::log::Info("Received a new message from: {}", engine::log::Printable(e.message.from));
}
