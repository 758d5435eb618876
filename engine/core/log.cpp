/*
 * Sends each message to a coloured stderr logger and to registered listeners. Settings and
 * listeners share one state object, whose mutex guards them.
 */
#include "engine/core/log.h"

#include <map>
#include <mutex>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine::log {
namespace {
struct State {
    std::mutex mutex;
    std::map<int, Listener> listeners;
    int nextId = 1;
    Level consoleLevel = Level::Info;
    bool consoleEnabled = true;
    std::shared_ptr<spdlog::logger> logger;
};
State& S() {
    // Built on first use, so logging also works during the start-up of other static objects.
    static State s;
    return s;
}
spdlog::logger& Logger() {
    auto& s = S();
    if (!s.logger) {
        s.logger = spdlog::stderr_color_mt("velmora");
        s.logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        // Lets all levels through here, because Write does the filtering with consoleLevel.
        s.logger->set_level(spdlog::level::debug);
    }
    return *s.logger;
}
}  // namespace

void Write(Level level, std::string_view message) {
    auto& s = S();
    std::map<int, Listener> copy;
    bool print;
    {
        std::lock_guard lock(s.mutex);
        // Listeners are called from a copy after the lock is released, so one may log or add and
        // remove listeners without deadlocking on the mutex. One removed meanwhile can still
        // receive this message.
        copy = s.listeners;
        // The console settings affect printing only; listeners get every level.
        print = s.consoleEnabled && level >= s.consoleLevel;
    }
    if (print) {
        auto& l = Logger();
        switch (level) {
            case Level::Debug: l.debug("{}", message); break;
            case Level::Info: l.info("{}", message); break;
            case Level::Warn: l.warn("{}", message); break;
            case Level::Error: l.error("{}", message); break;
        }
    }
    for (auto& [id, fn] : copy) fn(level, message);
}

int AddListener(Listener listener) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.listeners[id] = std::move(listener);
    return id;
}

void RemoveListener(int id) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.listeners.erase(id);
}

void SetConsoleLevel(Level level) {
    std::lock_guard lock(S().mutex);
    S().consoleLevel = level;
}

void SetConsoleEnabled(bool enabled) {
    std::lock_guard lock(S().mutex);
    S().consoleEnabled = enabled;
}

}  // namespace engine::log
