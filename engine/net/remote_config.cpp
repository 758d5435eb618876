#include "engine/net/remote_config.h"

#include <algorithm>
#include <cctype>
#include <ctime>


#include "engine/core/log.h"
#include "engine/net/http.h"

namespace engine::net {

namespace {

const char* TypeName(const ConfigValue& v) {
    switch (v.index()) {
        case 0: return "a bool";
        case 1: return "a number";
        default: return "a string";
    }
}

const char* TypeName(const nlohmann::json& j) {
    if (j.is_boolean()) return "a bool";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a string";
    if (j.is_null()) return "null";
    if (j.is_array()) return "an array";
    return "an object";
}

// The JSON value as the default's type, or none.
std::optional<ConfigValue> AsTypeOf(const ConfigValue& def, const nlohmann::json& j) {
    switch (def.index()) {
        case 0:
            if (j.is_boolean()) return ConfigValue(j.get<bool>());
            break;
        case 1:
            if (j.is_number()) return ConfigValue(j.get<double>());
            break;
        default:
            if (j.is_string()) return ConfigValue(j.get<std::string>());
            break;
    }
    return std::nullopt;
}

}  // namespace

struct RemoteConfig::Result {
    TaskState state = TaskState::Faulted;
    LastFetchStatus status = LastFetchStatus::Failure;
    FetchFailureReason reason = FetchFailureReason::Error;
    Clock::time_point when{};
    Clock::time_point throttledEnd{};
    std::optional<nlohmann::json> document;
    std::string problem;  // why it failed, for the log
};

std::string FormatUtc(Clock::time_point t) {
    std::time_t tt = Clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

Clock::time_point RetryAfterEnd(const std::string& retryAfter, Clock::time_point now) {
    constexpr long long kMostSeconds = 7LL * 24 * 3600;
    if (retryAfter.empty()) return now;
    if (std::all_of(retryAfter.begin(), retryAfter.end(), [](unsigned char c) { return std::isdigit(c); })) {
        long long s = retryAfter.size() > 7 ? kMostSeconds : std::min(std::stoll(retryAfter), kMostSeconds);
        return now + std::chrono::seconds(s);
    }
    long long at = ParseHttpDate(retryAfter);
    if (at == -1) return now;
    auto end = Clock::from_time_t(std::time_t(at));
    return std::clamp(end, now, now + std::chrono::seconds(kMostSeconds));
}

RemoteConfig::RemoteConfig(RemoteConfigSettings settings, MainThreadQueue::Poster mainThread)
    : settings_(std::move(settings)), mainThread_(std::move(mainThread)), self_(std::make_shared<RemoteConfig*>(this)) {}

RemoteConfig::~RemoteConfig() { CancelFetch(); }

void RemoteConfig::SetDefaults(std::vector<std::pair<std::string, ConfigValue>> defaults) {
    defaults_ = std::move(defaults);
    active_ = defaults_;
}

bool RemoteConfig::FetchAsync(std::function<void(TaskState)> done) {
    if (pendingDone_) return false;
    pendingDone_ = std::move(done);
    uint64_t id = ++fetchId_;
    HttpRequest req;
    req.url = settings_.url;
    req.headers = {"Accept: application/json", "Cache-Control: no-cache, no-store, max-age=0", "Pragma: no-cache"};
    req.connectTimeoutSeconds = settings_.connectTimeoutSeconds;
    req.totalTimeoutSeconds = settings_.fetchTimeoutSeconds;
    req.maxResponseBytes = settings_.maxBodyBytes;
    call_ = std::make_unique<HttpCall>(std::move(req), [post = mainThread_, self = std::weak_ptr(self_), id](const HttpResponse& r) {
        // On the request's thread: read the answer, then hand it to the main thread.
        Result res;
        res.when = Clock::now();
        if (r.outcome == HttpOutcome::Canceled) {
            res.state = TaskState::Canceled;
        } else if (r.outcome != HttpOutcome::Response) {
            res.problem = std::string(ToString(r.outcome)) + ": " + r.error;
        } else if (r.status == 429) {
            res.reason = FetchFailureReason::Throttled;
            res.throttledEnd = RetryAfterEnd(r.retryAfter, res.when);
            res.problem = "HTTP 429";
        } else if (r.status < 200 || r.status >= 300) {
            res.problem = "HTTP " + std::to_string(r.status);
        } else {
            auto doc = nlohmann::json::parse(r.body, nullptr, false);
            if (doc.is_discarded()) {
                res.problem = "the answer is not JSON";
            } else if (!doc.is_object()) {
                res.problem = "the answer is not a JSON object";
            } else {
                res.state = TaskState::Completed;
                res.status = LastFetchStatus::Success;
                res.document = std::move(doc);
            }
        }
        post.Post([self, id, res = std::move(res)]() mutable {
            if (auto p = self.lock()) (*p)->Deliver(id, std::move(res));
        });
    });
    return true;
}

void RemoteConfig::Deliver(uint64_t fetchId, Result result) {
    if (fetchId != fetchId_ || !pendingDone_) return;
    call_.reset();
    if (result.state != TaskState::Canceled) {
        info_.lastFetchStatus = result.status;
        if (result.status == LastFetchStatus::Success) {
            info_.fetchTime = result.when;
            fetched_ = std::move(result.document);
        } else {
            info_.lastFetchFailureReason = result.reason;
            if (result.reason == FetchFailureReason::Throttled) info_.throttledEndTime = result.throttledEnd;
            log::Warn("Remote config fetch failed: {}", result.problem);
        }
    }
    auto done = std::move(pendingDone_);
    pendingDone_ = nullptr;
    done(result.state);
}

void RemoteConfig::CancelFetch() {
    if (!pendingDone_) return;
    call_.reset();  // cancels the request and waits for its thread
    ++fetchId_;     // a result already on its way is dropped
    auto done = std::move(pendingDone_);
    pendingDone_ = nullptr;
    done(TaskState::Canceled);
}

bool RemoteConfig::Activate() {
    if (!fetched_) return false;
    active_ = defaults_;
    for (auto item : fetched_->items()) {
        const std::string& key = item.key();
        const nlohmann::json& value = item.value();
        auto it = std::find_if(active_.begin(), active_.end(), [&](auto& kv) { return kv.first == key; });
        if (it == active_.end()) {
            log::Warn("Remote config: '{}' has no default here; ignored", key);
            continue;
        }
        auto typed = AsTypeOf(it->second, value);
        if (!typed) {
            log::Warn("Remote config: '{}' should be {} but is {}; ignored", key, TypeName(it->second), TypeName(value));
            continue;
        }
        it->second = std::move(*typed);
    }
    fetched_.reset();
    return true;
}

const ConfigValue* RemoteConfig::GetValue(const std::string& key) const {
    for (auto& [k, v] : active_)
        if (k == key) return &v;
    return nullptr;
}

}  // namespace engine::net
