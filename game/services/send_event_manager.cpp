/*
 * Buffers analytics events in memory as finished JSON lines and appends them to a file on flush,
 * and separately keeps a list of attribution events. SendEventManager passes events to its sink:
 * SendEvent only buffers, while SendEventBuffer also writes out what was waiting before it.
 * AttributionTracker does nothing while its app token is empty, and its level methods all end in
 * TrackEvent.
 */
#include "game/services/send_event_manager.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

std::string AnalyticsSink::ToJsonLine(const AnalyticsEvent& e) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    // The visit stores each value under its own JSON type, so an int 3 comes out as 3 and not "3".
    // A repeated key overwrites the earlier value.
    for (auto& [k, v] : e.parameters) std::visit([&, &key = k](auto&& x) { params[key] = x; }, v);
    nlohmann::ordered_json j;
    j["event"] = e.nameEvent;
    j["parameters"] = params;
    return j.dump();
}

void AnalyticsSink::Record(const AnalyticsEvent& e) { buffer_.push_back(ToJsonLine(e)); }

// An empty buffer counts as success and does not create the file. The buffer is emptied on failure
// too, so failed events are not retried and cannot pile up.
bool AnalyticsSink::Flush() {
    if (buffer_.empty()) return true;
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    for (auto& line : buffer_) out << line << '\n';
    // Flushed before the test, because a full disk may show only when the stream's own buffer is
    // written.
    out.flush();
    if (!out) {
        engine::log::Warn("analytics: cannot write {}; {} events dropped", file_.string(), buffer_.size());
        buffer_.clear();
        return false;
    }
    buffer_.clear();
    return true;
}

SendEventManager::~SendEventManager() {
    // A duplicate destroyed by OnAwake must not clear the pointer to the surviving manager.
    if (ins == this) ins = nullptr;
}

// The first living manager wins and outlasts scene loads; a later one destroys its own node.
void SendEventManager::OnAwake() {
    if (ins && ins != this && ins->IsAlive()) {
        node()->scene()->Destroy(node());
        return;
    }
    ins = this;
    node()->scene()->DontDestroyOnLoad(node());
}

void SendEventManager::SendEvent(const AnalyticsEvent& e) {
    if (sink) sink->Record(e);
}

void SendEventManager::SendEventBuffer(const AnalyticsEvent& e) {
    SendEvent(e);
    if (sink) sink->Flush();
}

static bool Blank(const std::string& s) {
    // An empty string is blank too. The unsigned char matters: isspace is undefined for negative
    // values.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

AttributionTracker::~AttributionTracker() {
    if (ins == this) ins = nullptr;
}

void AttributionTracker::OnStart() {
    if (appToken.empty()) return;
    started = true;
    engine::log::Info("attribution tracking started (production, background sending allowed)");
}

void AttributionTracker::TrackEvent(const std::string& eventToken, const std::vector<AttributionParameter>& parameters) {
    if (appToken.empty()) return;
    if (Blank(eventToken)) {
        engine::log::Error("Enter Event Token");
        return;
    }
    tracked.emplace_back(eventToken, parameters);
}

void AttributionTracker::TrackEventLevelStart(const std::string& level) {
    if (appToken.empty()) return;
    // Tested here as well as in TrackEvent so that the log names the token that is unset.
    if (Blank(LevelStartEventToken)) {
        engine::log::Error("Enter Level Start Event Token");
        return;
    }
    TrackEvent(LevelStartEventToken, AttributionParameter{"level_start", level});
}

void AttributionTracker::TrackEventLevelPassed(const std::string& level) {
    if (appToken.empty()) return;
    if (Blank(LevelPassedEventToken)) {
        engine::log::Error("Enter Level Passed Event Token");
        return;
    }
    TrackEvent(LevelPassedEventToken, AttributionParameter{"level_passed", level});
}

void AttributionTracker::TrackEventLevelFailed(const std::string& level) {
    if (appToken.empty()) return;
    if (Blank(LevelFailedEventToken)) {
        engine::log::Error("Enter Level Failed Event Token");
        return;
    }
    TrackEvent(LevelFailedEventToken, AttributionParameter{"level_failed", level});
}
