/*
 * Fetches a JSON object over HTTP and overlays it on typed defaults. FetchAsync starts the
 * request, whose callback judges the answer on the request's thread and posts a Result to the main
 * thread. Deliver records it there and keeps a good document in fetched_; the values change only
 * when Activate rebuilds active_ and index_, which GetValue reads. The callback works on its own
 * copies and never touches the members. The defaults have to be set before Activate, since they
 * decide the type each known key is read as.
 */
#include "engine/net/remote_config.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>


#include "engine/core/log.h"
#include "engine/net/http.h"

namespace engine::net {

namespace {

const char* TypeName(const ConfigValue& v) {
    // The cases follow the order of the alternatives in ConfigValue: bool, double, string.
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

// The JSON value as a config value of its own type, or none for null, lists and objects.
std::optional<ConfigValue> FromJson(const nlohmann::json& j) {
    if (j.is_boolean()) return ConfigValue(j.get<bool>());
    // Integers become doubles too, so whole numbers beyond 2^53 may be rounded.
    if (j.is_number()) return ConfigValue(j.get<double>());
    if (j.is_string()) return ConfigValue(j.get<std::string>());
    return std::nullopt;
}

// The value as the default's type, or none.
std::optional<ConfigValue> AsTypeOf(const ConfigValue& def, const ConfigValue& v) {
    switch (def.index()) {
        case 0:
            if (auto b = AsBool(v)) return ConfigValue(*b);
            break;
        case 1:
            if (auto d = AsNumber(v)) return ConfigValue(*d);
            break;
        // A text default accepts a value of any type, since AsText cannot fail.
        default: return ConfigValue(AsText(v));
    }
    return std::nullopt;
}

std::string Trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

}  // namespace

// The outcome of one fetch on its way between the threads. It starts out as a plain failure, so a
// failing branch fills in only what differs, and success has to be set explicitly.
struct RemoteConfig::Result {
    TaskState state = TaskState::Faulted;
    LastFetchStatus status = LastFetchStatus::Failure;
    FetchFailureReason reason = FetchFailureReason::Error;
    Clock::time_point when{};
    Clock::time_point throttledEnd{};
    std::optional<nlohmann::json> document;
    std::string problem;  // why it failed, for the log
};

std::optional<bool> AsBool(const ConfigValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* d = std::get_if<double>(&v)) {
        // Only exactly 1 and 0 count as a bool; 2 or 0.5 gives none.
        if (*d == 1.0) return true;
        if (*d == 0.0) return false;
        return std::nullopt;
    }
    std::string t = Trimmed(std::get<std::string>(v));
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (t == "true" || t == "1") return true;
    if (t == "false" || t == "0") return false;
    return std::nullopt;
}

std::optional<double> AsNumber(const ConfigValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    if (auto* d = std::get_if<double>(&v)) return *d;
    std::string t = Trimmed(std::get<std::string>(v));
    // An empty text must be caught here: strtod would read nothing, stop at the text's end and so
    // pass the check below as 0.
    if (t.empty() || t.size() > 64) return std::nullopt;
    // Plain decimal only: no hexadecimal, no "inf" or "nan".
    if (!std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || std::strchr("+-.eE", c); }))
        return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    // The whole text must be used up: "1.2.3" stops after "1.2" and is refused. "1e999" overflows
    // to infinity and is refused as well.
    if (end != t.c_str() + t.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::string AsText(const ConfigValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* d = std::get_if<double>(&v)) {
        // The shortest form of a double takes at most 24 characters, so the buffer is large
        // enough. to_chars writes no terminator, hence the string is built from the range.
        char buf[64];
        auto end = std::to_chars(buf, buf + sizeof buf, *d).ptr;  // the shortest form that reads back the same
        return std::string(buf, end);
    }
    return std::get<std::string>(v);
}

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
        // The length is tested first because stoll throws on a number too large for it. "120"
        // gives two minutes, "9999999" is cut to the 604800 seconds of a week, and anything longer
        // than seven digits counts as a week unread.
        long long s = retryAfter.size() > 7 ? kMostSeconds : std::min(std::stoll(retryAfter), kMostSeconds);
        return now + std::chrono::seconds(s);
    }
    long long at = ParseHttpDate(retryAfter);
    if (at == -1) return now;
    auto end = Clock::from_time_t(std::time_t(at));
    // A date already past gives now, one too far ahead gives a week from now.
    return std::clamp(end, now, now + std::chrono::seconds(kMostSeconds));
}

// self_ holds the address of this object and is its only lasting owner, so once the object is
// gone, tasks still on the queue find their weak pointer expired and do nothing.
RemoteConfig::RemoteConfig(RemoteConfigSettings settings, MainThreadQueue::Poster mainThread)
    : settings_(std::move(settings)), mainThread_(std::move(mainThread)), self_(std::make_shared<RemoteConfig*>(this)) {}

// A fetch still running gets its `done` called from in here, so what that function uses must still
// be alive.
RemoteConfig::~RemoteConfig() { CancelFetch(); }

void RemoteConfig::SetDefaults(std::vector<std::pair<std::string, ConfigValue>> defaults) {
    defaults_ = std::move(defaults);
    active_ = defaults_;
    index_.clear();
    // emplace keeps the first entry of a repeated key, so lookups find that one.
    for (size_t i = 0; i < active_.size(); ++i) index_.emplace(active_[i].first, i);
}

bool RemoteConfig::FetchAsync(std::function<void(TaskState)> done) {
    // pendingDone_ is also the mark of a running fetch, so `done` must not be empty.
    if (pendingDone_) return false;
    pendingDone_ = std::move(done);
    uint64_t id = ++fetchId_;
    HttpRequest req;
    req.url = settings_.url;
    req.headers = {"Accept: application/json", "Cache-Control: no-cache, no-store, max-age=0", "Pragma: no-cache"};
    req.connectTimeoutSeconds = settings_.connectTimeoutSeconds;
    req.totalTimeoutSeconds = settings_.fetchTimeoutSeconds;
    req.maxResponseBytes = settings_.maxBodyBytes;
    // The lambda captures copies and a weak pointer instead of this, because it runs on another
    // thread while the main thread may be using or ending the object.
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
            // Counted from the moment the answer came, not from when the main thread gets to it.
            res.throttledEnd = RetryAfterEnd(r.retryAfter, res.when);
            res.problem = "HTTP 429";
        } else if (r.status < 200 || r.status >= 300) {
            res.problem = "HTTP " + std::to_string(r.status);
        } else {
            // With false as the last argument, bad JSON gives a discarded value instead of an
            // exception on the request's thread.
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
    // Drops results of fetches already ended. If fetch 3 is canceled, the id becomes 4 and the
    // next fetch is 5, so a late result carrying 3 matches neither.
    if (fetchId != fetchId_ || !pendingDone_) return;
    call_.reset();
    // A canceled fetch leaves info_ as it was. A failed one keeps an earlier document in fetched_,
    // which can still be made active.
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
    // Moved out and cleared before the call, so that `done` may itself start the next fetch. The
    // explicit null is needed because a moved-from function is not sure to be empty.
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
    // Starts from the defaults rather than the current values, so a key missing from the new
    // document returns to its default, or vanishes if it had none.
    active_ = defaults_;
    index_.clear();
    for (size_t i = 0; i < active_.size(); ++i) index_.emplace(active_[i].first, i);
    int ignored = 0;
    auto skip = [&](std::string line) {
        if (++ignored <= kMostWarnings) log::Write(log::Level::Warn, line);
    };
    for (auto item : fetched_->items()) {
        const std::string& key = item.key();
        std::optional<ConfigValue> value = FromJson(item.value());
        auto at = index_.find(key);
        if (!value) {
            skip(fmt::format("Remote config: '{}' is {}, not a bool, number or text; ignored", log::Printable(key),
                             TypeName(item.value())));
            continue;
        }
        if (at == index_.end()) {
            // The index is taken before the append, when the size is still the new entry's place.
            index_.emplace(key, active_.size());
            active_.emplace_back(key, std::move(*value));
            continue;
        }
        auto& slot = active_[at->second];
        // The slot still holds the default here, and its type is the target. With a default of 10,
        // the text "45" becomes the number 45, while "abc" is skipped and 10 stays.
        auto typed = AsTypeOf(slot.second, *value);
        if (!typed) {
            skip(fmt::format("Remote config: '{}' should be {} but is {} '{}'; ignored", log::Printable(key),
                             TypeName(slot.second), TypeName(item.value()), log::Printable(AsText(*value), 32)));
            continue;
        }
        slot.second = std::move(*typed);
    }
    if (ignored > kMostWarnings) log::Warn("Remote config: {} more values ignored", ignored - kMostWarnings);
    // The document is used up, so another Activate returns false until a later fetch succeeds.
    fetched_.reset();
    return true;
}

// The pointer leads into active_, so it must not be kept across SetDefaults or Activate, which
// rebuild that list.
const ConfigValue* RemoteConfig::GetValue(const std::string& key) const {
    auto at = index_.find(key);
    return at == index_.end() ? nullptr : &active_[at->second].second;
}

}  // namespace engine::net
