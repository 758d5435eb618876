#pragma once
// A remote configuration service over HTTP. The document is one JSON object of key -> bool,
// number or string. Values are read by key: the registered default until a fetched document
// has been made active. A fetch never uses a cache: nothing is kept on disk, and the request
// asks intermediaries for a fresh answer. The fetch runs on its own thread; its result comes
// back to the main thread through the scene's queue, so the values only change in the frame.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/main_thread_queue.h"

namespace engine::net {

class HttpCall;

using ConfigValue = std::variant<bool, double, std::string>;
using Clock = std::chrono::system_clock;

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };  // Invalid: no reason stated
// How a fetch task ended.
enum class TaskState { Completed, Faulted, Canceled };

struct ConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;  // pending: nothing fetched yet
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    Clock::time_point fetchTime{};         // of the last successful fetch
    Clock::time_point throttledEndTime{};  // after a throttled fetch
};

struct RemoteConfigSettings {
    std::string url;
    double connectTimeoutSeconds = 5.0;
    double fetchTimeoutSeconds = 10.0;
    size_t maxBodyBytes = 64 * 1024;
};

// A value read as another type, as the accessors read it. As a bool: a bool; a number 1 or 0;
// a text "true", "false", "1" or "0" (any case, white space around). As a number: a number;
// a bool as 1 or 0; a text that is one finite decimal number. As text: a text; a bool as
// "true" or "false"; a number in its shortest form that reads back the same ("45", "0.25").
std::optional<bool> AsBool(const ConfigValue& v);
std::optional<double> AsNumber(const ConfigValue& v);
std::string AsText(const ConfigValue& v);

// "2026-12-24T06:30:00Z"
std::string FormatUtc(Clock::time_point t);
// When a throttled server lets us back: Retry-After in seconds or as an HTTP date, counted from
// `now`; `now` when the header is missing or unreadable. At most a week ahead.
Clock::time_point RetryAfterEnd(const std::string& retryAfter, Clock::time_point now);

class RemoteConfig {
public:
    RemoteConfig(RemoteConfigSettings settings, MainThreadQueue::Poster mainThread);
    ~RemoteConfig();  // cancels a running fetch (see CancelFetch)

    // Registers the defaults, in order; a key's default also fixes its type.
    void SetDefaults(std::vector<std::pair<std::string, ConfigValue>> defaults);
    // Starts a fetch; `done` runs later on the main thread, once. False (and no call) while
    // another fetch runs.
    bool FetchAsync(std::function<void(TaskState)> done);
    bool fetching() const { return bool(pendingDone_); }
    // Ends a running fetch now: its `done` runs at once with Canceled, unless it already ran.
    void CancelFetch();
    // Makes the last fetched document active: defaults overlaid with its values. A key with a
    // default takes the value as the default's type (a text "45" for a number); a key without
    // one is kept as it came. A value that cannot be read so (or is null, a list or an object)
    // is skipped with a log line naming the key: at most kMostWarnings such lines per fetch, then
    // one with the count of the rest. False when there was nothing new to make active.
    bool Activate();
    static constexpr int kMostWarnings = 5;

    // The active value of the key; none when the key is unknown.
    const ConfigValue* GetValue(const std::string& key) const;
    const ConfigInfo& info() const { return info_; }
    const RemoteConfigSettings& settings() const { return settings_; }

private:
    struct Result;
    void Deliver(uint64_t fetchId, Result result);

    RemoteConfigSettings settings_;
    MainThreadQueue::Poster mainThread_;
    std::vector<std::pair<std::string, ConfigValue>> defaults_;
    std::vector<std::pair<std::string, ConfigValue>> active_;
    std::unordered_map<std::string, size_t> index_;  // key -> its place in active_
    std::optional<nlohmann::json> fetched_;  // the last fetched document, not yet active
    ConfigInfo info_;
    std::function<void(TaskState)> pendingDone_;
    std::unique_ptr<HttpCall> call_;
    uint64_t fetchId_ = 0;                 // a result from an older fetch is dropped
    std::shared_ptr<RemoteConfig*> self_;  // tasks on the queue hold it weakly
};

}  // namespace engine::net
