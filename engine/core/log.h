#pragma once
// Log facade over spdlog. Every line also goes to registered listeners so tests can capture it.
#include <functional>
#include <string>
#include <string_view>

#include <spdlog/fmt/fmt.h>

namespace engine::log {

enum class Level { Debug, Info, Warn, Error };

void Write(Level level, std::string_view message);
template <typename... A> void Debug(fmt::format_string<A...> f, A&&... a) { Write(Level::Debug, fmt::format(f, std::forward<A>(a)...)); }
template <typename... A> void Info(fmt::format_string<A...> f, A&&... a) { Write(Level::Info, fmt::format(f, std::forward<A>(a)...)); }
template <typename... A> void Warn(fmt::format_string<A...> f, A&&... a) { Write(Level::Warn, fmt::format(f, std::forward<A>(a)...)); }
template <typename... A> void Error(fmt::format_string<A...> f, A&&... a) { Write(Level::Error, fmt::format(f, std::forward<A>(a)...)); }

// Outside text made fit for one log line: control characters (C0, DEL and C1), bytes that are
// not UTF-8 and the backslash are written as escapes (\n, \x1b, \\), so such text can neither
// start a line of its own nor steer a terminal; past `mostBytes` bytes it is cut, with "..."
// and the full length.
std::string Printable(std::string_view text, size_t mostBytes = 64);

using Listener = std::function<void(Level, std::string_view)>;
// Registers a listener; returns an id for RemoveListener.
int AddListener(Listener listener);
void RemoveListener(int id);
// Lines below this level are not printed (listeners still receive them). Default Info.
void SetConsoleLevel(Level level);
// Turn the console output off altogether (listeners still receive lines).
void SetConsoleEnabled(bool enabled);

}  // namespace engine::log
