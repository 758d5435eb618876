#pragma once
// Crash reports. Install() sets handlers for the fatal signals (segmentation fault, abort, bus
// error, illegal instruction, floating-point error) and for an uncaught exception. On a crash
// the handler writes one report into the reports folder, "crash-<UTC time>-<pid>.txt": time,
// version, the signal or exception, the last log lines and a symbolised stack trace; then the
// process ends as it would have without it (the handler that was there before runs, or the
// default action). Everything the handler needs is made in advance; only the stack trace's
// symbols take memory, and they come last, so a report keeps its other parts even when that
// step fails. A handler that cannot finish is cut short after a time limit, and the process
// still ends by the crash's own signal.
#include <filesystem>
#include <string>
#include <vector>

namespace engine::crash {

inline constexpr int kLogLinesKept = 200;

// Creates `reportsDir` and installs the handlers. Call once, early, on the main thread. False
// with `error` when the folder cannot be made (the handlers are then not installed). A handler
// still writing after `handlerSeconds` is cut short and the crash takes its course.
bool Install(const std::filesystem::path& reportsDir, std::string& error, int handlerSeconds = 10);
bool IsInstalled();
// The folder given to Install (empty when not installed).
std::filesystem::path ReportsDir();

// A line every later report carries ("recording: PATH", the session's recording); empty for
// none. Main thread, outside a crash.
void SetSessionNote(const std::string& note);

// The reports waiting in `dir`, oldest first.
std::vector<std::filesystem::path> PendingReports(const std::filesystem::path& dir);

// Crashes with a segmentation fault, so the handler can be seen at work.
[[noreturn]] void CrashForTest();

}  // namespace engine::crash
