#pragma once
// Analytics: the level start and finish events, reported to a local sink that appends each
// event as one JSON line to analytics.jsonl in the data folder. Events wait in a buffer until
// "send now"; a failed write is logged and dropped, never passed on to play.
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "game/foundation/kerno.h"

using AnalyticsValue = std::variant<std::string, int, float>;

struct AnalyticsEvent {
    std::string nameEvent;
    // Parameters in the order they were added.
    std::vector<std::pair<std::string, AnalyticsValue>> parameters;
};

using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

struct LevelStart {
    static inline AnalyticsEvent analyticsEvent;
    static void CustomParameters(AnalyticsParameters parameter) { analyticsEvent = {"level_start", std::move(parameter)}; }
};

struct LevelFinish {
    static inline AnalyticsEvent analyticsEvent;
    static void CustomParameters(AnalyticsParameters parameter) { analyticsEvent = {"level_finish", std::move(parameter)}; }
};

// Where events go. The game's sink writes JSON lines; tests may read what was sent.
class AnalyticsSink {
public:
    explicit AnalyticsSink(std::filesystem::path file) : file_(std::move(file)) {}
    void Record(const AnalyticsEvent& e);
    // Writes the buffered events now; false (with a log line) when the file cannot be written.
    bool Flush();
    size_t buffered() const { return buffer_.size(); }
    const std::filesystem::path& file() const { return file_; }
    static std::string ToJsonLine(const AnalyticsEvent& e);

private:
    std::filesystem::path file_;
    std::vector<std::string> buffer_;
};

class SendEventManager : public Kerno::KernoBehaviour {
public:
    static inline SendEventManager* ins = nullptr;
    AnalyticsSink* sink = nullptr;  // none: events are dropped

    void SendEvent(const AnalyticsEvent& e);
    void SendEventBuffer(const AnalyticsEvent& e);
    ~SendEventManager() override;

protected:
    void OnAwake() override;
};

struct AttributionParameter {
    std::string key;
    std::string parameter;
};

// Attribution tracking stays idle without its configured app token.
class AttributionTracker : public Kerno::KernoBehaviour {
public:
    static inline AttributionTracker* ins = nullptr;
    std::string appToken;
    std::string LevelStartEventToken;
    std::string LevelPassedEventToken;
    std::string LevelFailedEventToken;
    bool started = false;
    std::vector<std::pair<std::string, std::vector<AttributionParameter>>> tracked;  // what a service would get

    void TrackEvent(const std::string& eventToken, const std::vector<AttributionParameter>& parameters);
    void TrackEvent(const std::string& eventToken, const AttributionParameter& parameter) { TrackEvent(eventToken, std::vector{parameter}); }
    void TrackEventLevelStart(const std::string& level);
    void TrackEventLevelPassed(const std::string& level);
    void TrackEventLevelFailed(const std::string& level);
    ~AttributionTracker() override;

protected:
    void OnAwake() override { ins = this; }
    void OnStart() override;
};
