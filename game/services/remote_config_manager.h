#pragma once
// The three outside services started on the first frame, in order: remote configuration,
// crash reporting and push messaging. Remote configuration registers the configured defaults,
// fetches the current values over HTTP without a cache and makes them active; the game reads
// them through the typed accessors. Every continuation that touches the game runs on the main
// thread, in the frame, through the scene's queue: a frame never waits for the network, and
// with no address nothing but a log line happens.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/remote_config.h"
#include "game/foundation/kerno.h"

namespace engine::crash {
class ReportSender;
}

struct RemoteConfigBoolVariable {
    std::string variableName;
    bool defaultBoolValue = false;
};

struct RemoteConfigNumberVariable {
    std::string variableName;
    double defaultNumberValue = 0.0;
};

struct RemoteConfigStringVariable {
    std::string variableName;
    std::string defaultStringValue;
};

// What a service's availability check found.
enum class DependencyStatus { Available, UnavailableMissing, UnavailableInvalid, UnavailableOther };
const char* ToString(DependencyStatus status);

// Push messaging events, as a messaging service would deliver them.
struct TokenReceivedEventArgs {
    std::string token;
};
struct PushMessage {
    std::string from;
};
struct MessageReceivedEventArgs {
    PushMessage message;
};

class RemoteConfigManager : public Kerno::KernoBehaviour {
public:
    static inline RemoteConfigManager* ins = nullptr;
    DependencyStatus dependencyStatus = DependencyStatus::UnavailableOther;
    bool isRemoteConfigInitialized = false;
    std::vector<RemoteConfigBoolVariable> remoteConfigBoolVariables;
    std::vector<RemoteConfigStringVariable> remoteConfigStringVariables;
    std::vector<RemoteConfigNumberVariable> remoteConfigNumberVariables;

    // Configured: where the document comes from and how long a fetch may take. An empty
    // address leaves the service unavailable.
    engine::net::RemoteConfigSettings remoteConfig;
    // Configured: where pending crash reports go (empty: they stay in the reports folder), the
    // timeouts of one send, and how long closing the game waits for sends under way.
    std::string crashReportUrl;
    double crashReportConnectTimeoutSeconds = 5.0;
    double crashReportSendTimeoutSeconds = 10.0;
    double crashReportShutdownWaitSeconds = 1.0;
    // However long the content asks for, closing waits no longer than this for a collector.
    static constexpr double kMostShutdownWaitSeconds = 1.0;

    // The address given on the command line; it wins over VELMORA_REMOTE_CONFIG_URL, which
    // wins over the content's.
    static inline std::string commandLineUrl;
    static std::string ResolveUrl(const std::string& contentUrl);

    void InitializeRemoteConfig();
    void InitializeCrashReporting();
    void InitializeMessaging();
    void FetchDataFromRemoteConfig();
    void FetchDataAsync();
    void FetchComplete(engine::net::TaskState task);

    bool GetBoolFromRemoteConfig(const std::string& key) const;
    std::string GetStringFromRemoteConfig(const std::string& key) const;
    double GetNumberFromRemoteConfig(const std::string& key) const;

    void OnTokenReceived(const void* sender, const TokenReceivedEventArgs& token);
    void OnMessageReceived(const void* sender, const MessageReceivedEventArgs& e);

    const engine::net::RemoteConfig* service() const { return service_.get(); }
    bool messagingSubscribed() const { return messagingSubscribed_; }
    RemoteConfigManager();
    ~RemoteConfigManager() override;

protected:
    void OnAwake() override { ins = this; }
    void OnStart() override;

private:
    // Runs `fn` on this manager in a coming drain of the main-thread queue, if it still lives.
    template <typename F> void OnMainThread(F fn);
    std::optional<engine::net::ConfigValue> ActiveValue(const std::string& key) const;
    void StartCrashReporting();

    std::unique_ptr<engine::net::RemoteConfig> service_;
    std::unique_ptr<engine::crash::ReportSender> crashSender_;
    bool messagingSubscribed_ = false;
};
