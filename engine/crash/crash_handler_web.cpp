// Crash reports on the page. A wasm trap, a JavaScript error, an unhandled rejection or an abort
// reaches the page's handlers (web page script), which call WriteReport below; an uncaught C++
// exception comes through std::terminate. The report has the desktop's form, in the data folder
// kept in the browser's storage, and is flushed there at once.
#include "engine/crash/crash_handler.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <typeinfo>

#include <cxxabi.h>

#include "engine/core/log.h"
#include "engine/store/durable_web.h"

extern "C" char* velmora_js_stack();  // page script: the current JavaScript stack, malloc-ed

namespace engine::crash {

namespace {

struct State {
    bool installed = false;
    bool written = false;
    std::filesystem::path dir;
    std::string note;
    std::array<std::string, kLogLinesKept> lines;
    uint64_t lineCount = 0;
    std::terminate_handler previousTerminate = nullptr;
} g;

void OnLogLine(log::Level level, std::string_view message) {
    static constexpr const char* kLevels[] = {"debug", "info", "warning", "error"};
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    gmtime_r(&ts.tv_sec, &tm);
    char head[40];
    std::snprintf(head, sizeof head, "%02d:%02d:%02d.%03d [%s] ", tm.tm_hour, tm.tm_min, tm.tm_sec, int(ts.tv_nsec / 1000000),
                  kLevels[int(level)]);
    g.lines[g.lineCount % kLogLinesKept] = head + std::string(message.substr(0, 400));
    ++g.lineCount;
}

void WriteReport(const std::string& cause, const std::string& stack) {
    if (!g.installed || g.written) return;
    g.written = true;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32], name[48];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::strftime(name, sizeof name, "crash-%Y%m%dT%H%M%SZ-", &tm);
    const int pid = 1;  // the page is one process
    std::ofstream out(g.dir / (std::string(name) + std::to_string(pid) + ".txt"), std::ios::binary);
    out << "Velmora crash report\ntime: " << stamp << "\nversion: " VELMORA_VERSION "\nprocess: " << pid << "\n" << cause;
    if (!g.note.empty()) out << g.note << "\n";
    uint64_t kept = std::min<uint64_t>(g.lineCount, kLogLinesKept);
    out << "\nlast log lines (" << kept << "):\n";
    for (uint64_t i = g.lineCount - kept; i < g.lineCount; ++i) out << g.lines[i % kLogLinesKept] << "\n";
    out << "\nstack trace:\n" << stack << "\n";
    out.close();
    storage::web::Flush();
}

void OnTerminate() {
    std::string cause = "exception: terminate called without an active exception\n";
    if (std::exception_ptr ep = std::current_exception()) {
        const char* type = "unknown type";
        char* demangled = nullptr;
        if (std::type_info* ti = abi::__cxa_current_exception_type()) {
            int status = 0;
            demangled = abi::__cxa_demangle(ti->name(), nullptr, nullptr, &status);
            type = demangled ? demangled : ti->name();
        }
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            cause = std::string("exception: uncaught ") + type + ": " + std::string(e.what()).substr(0, 1000) + "\n";
        } catch (...) {
            cause = std::string("exception: uncaught ") + type + "\n";
        }
        std::free(demangled);
    }
    char* stack = velmora_js_stack();
    WriteReport(cause, stack ? stack : "");
    std::free(stack);
    if (g.previousTerminate) g.previousTerminate();
    std::abort();
}

}  // namespace

bool Install(const std::filesystem::path& reportsDir, std::string& error, int) {
    if (g.installed) return true;
    std::error_code ec;
    std::filesystem::create_directories(reportsDir, ec);
    if (ec || !std::filesystem::is_directory(reportsDir)) {
        error = "cannot use the crash report folder " + reportsDir.string() + (ec ? ": " + ec.message() : "");
        return false;
    }
    g.dir = reportsDir;
    g.previousTerminate = std::set_terminate(OnTerminate);
    log::AddListener(OnLogLine);
    g.installed = true;
    return true;
}

bool IsInstalled() { return g.installed; }

std::filesystem::path ReportsDir() { return g.installed ? g.dir : std::filesystem::path{}; }

std::vector<std::filesystem::path> PendingReports(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && name.starts_with("crash-") && name.ends_with(".txt")) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void CrashForTest() {
    __builtin_trap();  // wasm memory has no unmapped page: a trap is this platform's fault
}

void SetSessionNote(const std::string& note) { g.note = note.substr(0, 511); }

}  // namespace engine::crash

// Called by the page's error and abort handlers: `what` is the error's text, `stack` its trace.
extern "C" EMSCRIPTEN_KEEPALIVE void velmora_crash_report(const char* what, const char* stack) {
    engine::crash::WriteReport(std::string("error: ") + (what ? what : "unknown") + "\n", stack ? stack : "");
}
