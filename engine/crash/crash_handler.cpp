#include "engine/crash/crash_handler.h"

#define BACKWARD_HAS_DW 1
#include <backward.hpp>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include <cxxabi.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/core/log.h"

namespace engine::crash {

namespace {

constexpr int kLineBytes = 512;
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
constexpr int kSignalCount = int(std::size(kSignals));
constexpr size_t kAltStackBytes = 1024 * 1024;  // symbolising a trace needs room

// Everything the handler touches, made before any crash (static storage, zeroed at load).
struct State {
    bool installed;
    char dir[4096];
    struct sigaction previous[kSignalCount];
    std::terminate_handler previousTerminate;
    char lines[kLogLinesKept][kLineBytes];
    std::atomic<uint64_t> lineCount;
    std::atomic_flag lineLock;
    std::atomic<long> writer;  // thread id of the thread writing a report; 0 for none
    std::atomic<bool> reportWritten;
    char note[4096];
    char home[4096];  // the home folder, written as "~" in a report; empty for none
    size_t homeSize;
    alignas(16) char trace[256 * 1024];  // the printed stack trace, before it goes to the report
    int handlerSeconds;
    std::atomic<int> crashSignal;  // the signal the crashed process ends by
    std::atomic<int> reportFd;     // the report being written, or -1
    alignas(16) char altStack[kAltStackBytes];
};
State g;
std::filesystem::path g_dirPath;

// Text put together in a fixed buffer, without allocating; what does not fit is dropped.
template <size_t N> struct FixedText {
    char data[N];
    size_t size = 0;
    FixedText() { data[0] = '\0'; }
    FixedText& Bytes(const char* s, size_t n) {
        n = std::min(n, N - 1 - size);
        std::memcpy(data + size, s, n);
        size += n;
        data[size] = '\0';
        return *this;
    }
    FixedText& Str(const char* s) { return Bytes(s, std::strlen(s)); }
    FixedText& Num(uint64_t v, int width = 0) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v && n < 20);
        while (n < width && n < 20) digits[n++] = '0';
        char out[24];
        for (int k = 0; k < n; ++k) out[k] = digits[n - 1 - k];
        return Bytes(out, size_t(n));
    }
    FixedText& Hex(uintptr_t v) {
        Str("0x");
        bool started = false;
        for (int shift = int(sizeof(uintptr_t) * 8) - 4; shift >= 0; shift -= 4) {
            int d = int((v >> shift) & 0xf);
            if (d || started || shift == 0) {
                Bytes(&"0123456789abcdef"[d], 1);
                started = true;
            }
        }
        return *this;
    }
};

void WriteAll(int fd, const char* s, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= size_t(w);
    }
}

// True when a path continues after `at` (so "/home/ann" does not match "/home/anna").
bool PathGoesOn(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }

// `text` with every path under the home folder written from "~", into `out` (cut to `outSize`);
// the length written. No allocation: it runs inside the handler too.
size_t WithHomeAsTilde(const char* text, size_t n, char* out, size_t outSize) {
    size_t o = 0;
    for (size_t i = 0; i < n && o + 1 < outSize;) {
        if (g.homeSize && n - i >= g.homeSize && std::memcmp(text + i, g.home, g.homeSize) == 0 &&
            (i + g.homeSize == n || !PathGoesOn(text[i + g.homeSize]))) {
            out[o++] = '~';
            i += g.homeSize;
        } else {
            out[o++] = text[i++];
        }
    }
    if (outSize) out[o] = '\0';
    return o;
}

struct Civil {
    int year, month, day, hour, minute, second, milli;
};

// UTC calendar time from the clock, by arithmetic alone (gmtime is not safe in a handler).
Civil ToCivil(const timespec& ts) {
    long long secs = ts.tv_sec;
    long long days = secs / 86400;
    long long rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    days += 719468;
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    long long doe = days - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    int day = int(doy - (153 * mp + 2) / 5 + 1);
    int month = int(mp < 10 ? mp + 3 : mp - 9);
    int year = int(yoe + era * 400 + (month <= 2));
    return {year, month, day, int(rem / 3600), int(rem / 60 % 60), int(rem % 60), int(ts.tv_nsec / 1000000)};
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV (segmentation fault)";
        case SIGABRT: return "SIGABRT (abort)";
        case SIGBUS: return "SIGBUS (bus error)";
        case SIGILL: return "SIGILL (illegal instruction)";
        case SIGFPE: return "SIGFPE (floating-point error)";
    }
    return "unknown signal";
}

long ThreadId() { return long(syscall(SYS_gettid)); }

void* ProgramCounter(void* context) {
    if (!context) return nullptr;
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#elif defined(__arm__)
    return reinterpret_cast<void*>(uc->uc_mcontext.arm_pc);
#else
    (void)uc;
    return nullptr;
#endif
}

void OnLogLine(log::Level level, std::string_view message) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    Civil c = ToCivil(ts);
    static constexpr const char* kLevels[] = {"debug", "info", "warning", "error"};
    while (g.lineLock.test_and_set(std::memory_order_acquire)) {
    }
    uint64_t n = g.lineCount.load(std::memory_order_relaxed);
    char* slot = g.lines[n % kLogLinesKept];
    int head = std::snprintf(slot, kLineBytes, "%02d:%02d:%02d.%03d [%s] ", c.hour, c.minute, c.second, c.milli,
                             kLevels[int(level)]);
    head = std::clamp(head, 0, kLineBytes - 1);
    WithHomeAsTilde(message.data(), message.size(), slot + head, size_t(kLineBytes - head));
    g.lineCount.store(n + 1, std::memory_order_release);
    g.lineLock.clear(std::memory_order_release);
}

// The handler ran out of time (stuck on a lock or a broken heap): the report keeps what it has
// and the process ends by the crash's own signal, with its default action (a core dump), as it
// would have without the handler.
void OnHandlerTimeout(int) {
    int sig = g.crashSignal.load();
    int fd = g.reportFd.load();
    if (fd >= 0) WriteAll(fd, "\n(stack trace cut short: the crash handler ran out of time)\n", 60);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // blocked here when this thread is the crashed one
    raise(sig);
    _exit(128 + sig);
}

// Writes the report; `cause` is one or more lines ending in a newline. `sig` is the signal the
// process ends by afterwards.
void WriteReport(int sig, const char* cause, void* context, void* faultAddress, bool hasFaultAddress) {
    g.crashSignal = sig;
    struct sigaction timeout {};
    timeout.sa_handler = OnHandlerTimeout;
    sigemptyset(&timeout.sa_mask);
    sigaction(SIGALRM, &timeout, nullptr);
    alarm(unsigned(g.handlerSeconds));  // a handler that cannot finish does not hang the process
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    Civil c = ToCivil(ts);

    FixedText<sizeof(g.dir) + 64> path;
    path.Str(g.dir).Str("/crash-").Num(uint64_t(c.year), 4).Num(uint64_t(c.month), 2).Num(uint64_t(c.day), 2);
    path.Str("T").Num(uint64_t(c.hour), 2).Num(uint64_t(c.minute), 2).Num(uint64_t(c.second), 2);
    path.Str("Z-").Num(uint64_t(getpid())).Str(".txt");
    int fd = ::open(path.data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        alarm(0);
        return;
    }
    g.reportFd = fd;

    FixedText<2048> head;
    head.Str("Velmora crash report\ntime: ");
    head.Num(uint64_t(c.year), 4).Str("-").Num(uint64_t(c.month), 2).Str("-").Num(uint64_t(c.day), 2).Str("T");
    head.Num(uint64_t(c.hour), 2).Str(":").Num(uint64_t(c.minute), 2).Str(":").Num(uint64_t(c.second), 2).Str("Z\n");
    head.Str("version: " VELMORA_VERSION "\nprocess: ").Num(uint64_t(getpid())).Str("\n").Str(cause);
    if (hasFaultAddress) head.Str("fault address: ").Hex(reinterpret_cast<uintptr_t>(faultAddress)).Str("\n");
    if (g.note[0]) head.Str(g.note).Str("\n");
    uint64_t count = g.lineCount.load(std::memory_order_acquire);
    uint64_t kept = std::min<uint64_t>(count, kLogLinesKept);
    head.Str("\nlast log lines (").Num(kept).Str("):\n");
    WriteAll(fd, head.data, head.size);
    for (uint64_t i = count - kept; i < count; ++i) {
        const char* line = g.lines[i % kLogLinesKept];
        WriteAll(fd, line, strnlen(line, kLineBytes));
        WriteAll(fd, "\n", 1);
    }

    // The symbolised trace takes memory; it comes last so the rest is on disk already.
    WriteAll(fd, "\nstack trace:\n", 14);
    backward::StackTrace st;
    if (void* pc = ProgramCounter(context)) st.load_from(pc, 48, context, faultAddress);
    else st.load_here(48);
    backward::Printer printer;
    printer.snippet = false;
    printer.address = true;
    printer.object = true;
    printer.color_mode = backward::ColorMode::never;
    // Printed into memory first, so the paths in it can be written from "~" too.
    static char printed[sizeof g.trace];
    if (FILE* f = fmemopen(printed, sizeof printed - 1, "w")) {
        printer.print(st, f);
        std::fflush(f);
        size_t n = size_t(std::ftell(f));
        std::fclose(f);
        n = std::min(n, sizeof printed - 1);
        WriteAll(fd, g.trace, WithHomeAsTilde(printed, n, g.trace, sizeof g.trace));
    } else if (FILE* direct = fdopen(dup(fd), "w")) {
        printer.print(st, direct);
        std::fclose(direct);
    }
    g.reportFd = -1;
    ::close(fd);
    alarm(0);
}

// Lets the process end as it would have: the earlier handler or the default action.
void PassOn(int sig, siginfo_t* info) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig) sigaction(sig, &g.previous[i], nullptr);
    // A fault happens again when the handler returns; a sent signal has to be sent again.
    if (!info || info->si_code <= 0) raise(sig);
}

void OnSignal(int sig, siginfo_t* info, void* context) {
    if (g.reportWritten.load()) {
        PassOn(sig, info);
        return;
    }
    long self = ThreadId();
    long expected = 0;
    if (!g.writer.compare_exchange_strong(expected, self)) {
        if (expected == self) {  // the handler itself failed
            PassOn(sig, info);
            return;
        }
        for (;;) pause();  // another thread is writing its report and will end the process
    }
    FixedText<96> cause;
    cause.Str("signal: ").Str(SignalName(sig)).Str("\n");
    bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE;
    WriteReport(sig, cause.data, context, info ? info->si_addr : nullptr, fault && info && info->si_code > 0);
    g.reportWritten = true;
    PassOn(sig, info);
}

void OnTerminate() {
    char cause[1200];
    if (std::exception_ptr ep = std::current_exception()) {
        const char* type = "unknown type";
        char* demangled = nullptr;
        if (std::type_info* t = abi::__cxa_current_exception_type()) {
            int status = 0;
            demangled = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
            type = demangled ? demangled : t->name();
        }
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            std::snprintf(cause, sizeof cause, "exception: uncaught %s: %.1000s\n", type, e.what());
        } catch (...) {
            std::snprintf(cause, sizeof cause, "exception: uncaught %s\n", type);
        }
        std::free(demangled);
    } else {
        std::snprintf(cause, sizeof cause, "exception: terminate called without an active exception\n");
    }
    long expected = 0;
    if (g.writer.compare_exchange_strong(expected, ThreadId())) {
        // As in a signal handler: a fatal signal sent meanwhile waits for the report.
        sigset_t fatal;
        sigemptyset(&fatal);
        for (int s : kSignals) sigaddset(&fatal, s);
        pthread_sigmask(SIG_BLOCK, &fatal, nullptr);
        WriteReport(SIGABRT, cause, nullptr, nullptr, false);
        g.reportWritten = true;  // the abort that follows passes straight on
    } else if (expected != ThreadId()) {
        for (;;) pause();
    }
    if (g.previousTerminate) g.previousTerminate();
    std::abort();
}

}  // namespace

bool Install(const std::filesystem::path& reportsDir, std::string& error, int handlerSeconds) {
    if (g.installed) return true;
    std::error_code ec;
    std::filesystem::create_directories(reportsDir, ec);
    std::string dir = std::filesystem::absolute(reportsDir, ec).lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (ec || !std::filesystem::is_directory(reportsDir) || dir.size() >= sizeof(g.dir)) {
        error = "cannot use the crash report folder " + reportsDir.string() + (ec ? ": " + ec.message() : "");
        return false;
    }
    std::memcpy(g.dir, dir.c_str(), dir.size() + 1);
    g_dirPath = dir;
    g.handlerSeconds = std::max(1, handlerSeconds);
    g.homeSize = 0;
    if (const char* home = std::getenv("HOME")) {
        std::string h = home;
        while (h.size() > 1 && h.back() == '/') h.pop_back();
        if (h.size() > 1 && h[0] == '/' && h.size() < sizeof(g.home)) {
            std::memcpy(g.home, h.c_str(), h.size() + 1);
            g.homeSize = h.size();
        }
    }
    g.reportFd = -1;

    // Load what unwinding needs now rather than in a crashed process.
    backward::StackTrace warm;
    warm.load_here(4);

    stack_t alt{};
    alt.ss_sp = g.altStack;
    alt.ss_size = sizeof g.altStack;
    sigaltstack(&alt, nullptr);  // a stack overflow on the main thread can still be reported
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction sa {};
        sa.sa_sigaction = OnSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // Another fatal signal arriving while a report is written waits until it is done: it
        // must not end the process with half a report.
        sigemptyset(&sa.sa_mask);
        for (int s : kSignals) sigaddset(&sa.sa_mask, s);
        sigaction(kSignals[i], &sa, &g.previous[i]);
    }
    g.previousTerminate = std::set_terminate(OnTerminate);
    log::AddListener(OnLogLine);
    g.installed = true;
    return true;
}

bool IsInstalled() { return g.installed; }

std::filesystem::path ReportsDir() { return g.installed ? g_dirPath : std::filesystem::path{}; }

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
    // A real fault on an address nothing maps (not null, which the sanitizers stop at first).
    static int* volatile target = reinterpret_cast<int*>(uintptr_t(64));
    *target = 1;
    std::abort();
}

void SetSessionNote(const std::string& note) { WithHomeAsTilde(note.data(), note.size(), g.note, sizeof g.note); }

}  // namespace engine::crash
