/*
 * Turns log calls into console lines and listener calls, and escapes outside text so it fits on
 * one line. Write takes the listeners and the console settings from one shared state under its
 * mutex, releases it, prints through spdlog if the level passes, then calls the listeners whatever
 * the console settings are. Printable stands apart: it touches no shared state, and callers apply
 * it to text before logging it.
 */
#include "engine/core/log.h"

#include <cstdint>
#include <map>
#include <mutex>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine::log {
namespace {
struct State {
    std::mutex mutex;
    std::map<int, Listener> listeners;
    // Ids only grow, so the map calls listeners in the order they were added.
    int nextId = 1;
    Level consoleLevel = Level::Info;
    bool consoleEnabled = true;
    std::shared_ptr<spdlog::logger> logger;
};
State& S() {
    static State s;
    return s;
}
spdlog::logger& Logger() {
    auto& s = S();
    if (!s.logger) {
        s.logger = spdlog::stderr_color_mt("velmora");
        s.logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        // spdlog's own default would drop debug lines; with this, consoleLevel alone decides what
        // is printed.
        s.logger->set_level(spdlog::level::debug);
    }
    return *s.logger;
}
}  // namespace

std::string Printable(std::string_view text, size_t mostBytes) {
    std::string out;
    auto hex = [&](unsigned char c) {
        static constexpr char kDigits[] = "0123456789abcdef";
        out += "\\x";
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    };
    size_t i = 0;
    for (; i < text.size() && i < mostBytes;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            hex(c);
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // One UTF-8 sequence, taken whole when it is well formed and not a C1 control.
            size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
            bool ok = n > 0 && c < 0xf5 && i + n <= text.size();
            for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
            if (ok) {
                // The lead byte's payload bits, then six from each continuation byte: e2 82 ac
                // gives 0x2, 0x82, 0x20ac.
                uint32_t cp = n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
                for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
                // Refuses C1 controls, overlong forms, values past 0x10ffff and surrogates. For c2
                // 9b, cp is 0x9b, so c2 is escaped alone and 9b is escaped on the next pass.
                ok = !(cp >= 0x80 && cp < 0xa0) && !(n == 3 && cp < 0x800) && !(n == 4 && (cp < 0x10000 || cp > 0x10ffff)) &&
                     !(cp >= 0xd800 && cp < 0xe000);
            }
            if (!ok) {
                hex(c);
            } else {
                out.append(text.substr(i, n));
                // A sequence that starts below mostBytes is copied whole, so i can end up to three
                // bytes past the limit.
                i += n;
                continue;
            }
        }
        ++i;
    }
    if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

void Write(Level level, std::string_view message) {
    auto& s = S();
    std::map<int, Listener> copy;
    bool print;
    {
        std::lock_guard lock(s.mutex);
        // Listeners run from this copy with the mutex released, so one may log, add or remove
        // listeners without deadlock. One removed meanwhile can still receive this line.
        copy = s.listeners;
        print = s.consoleEnabled && level >= s.consoleLevel;
    }
    if (print) {
        auto& l = Logger();
        switch (level) {
            // The message is passed as an argument, so braces in it are not read as format fields.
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
