// Device services in the browser: vibration and the screen wake lock where the browser has
// them, web addresses in a new tab.
#include "engine/platform/device.h"

#include <emscripten/emscripten.h>

#include <cctype>
#include <ctime>

#include "engine/core/log.h"

// Implements the device services by calling small JavaScript functions from C++, with numbers
// passed as ints and text as a C string that the script decodes. Opening an address goes through
// the address check first, then to a test launcher if one is set, else to a new tab. Times come
// from the C library instead.
EM_JS(int, velmora_vibrate, (int ms), {
    return typeof navigator.vibrate === "function" && navigator.vibrate(ms) ? 1 : 0;
});
EM_JS(int, velmora_open_tab, (const char* url), {
    // noopener: the new tab gets no handle on the game's page.
    return window.open(UTF8ToString(url), "_blank", "noopener") !== undefined ? 1 : 0;
});
EM_JS(void, velmora_keep_screen_on, (int on), {
    if (!navigator.wakeLock) return;
    if (on && !window.velmoraWakeLock) {
        // The request finishes later, so the lock is stored on window only once granted; the empty
        // second handler swallows a refusal.
        navigator.wakeLock.request("screen").then(function(l) { window.velmoraWakeLock = l; }, function() {});
    } else if (!on && window.velmoraWakeLock) {
        window.velmoraWakeLock.release();
        // Cleared so that a later call with on set requests a new lock.
        window.velmoraWakeLock = null;
    }
});

namespace engine::device {

namespace {
// Empty until a test sets it, and an empty function tests false.
std::function<bool(const std::vector<std::string>&)>& Launcher() {
    static std::function<bool(const std::vector<std::string>&)> l;
    return l;
}
}  // namespace

// A negative time becomes 0, which in browsers stops a running vibration.
bool Vibrate(int ms) { return velmora_vibrate(ms < 0 ? 0 : ms) != 0; }

bool IsWebAddress(const std::string& url) {
    std::string lower;
    for (char c : url) lower += char(std::tolower(static_cast<unsigned char>(c)));
    size_t hostStart;
    if (lower.rfind("http://", 0) == 0) hostStart = 7;
    else if (lower.rfind("https://", 0) == 0) hostStart = 8;
    else return false;
    if (url.size() <= hostStart || url[hostStart] == '/') return false;
    // Unsigned, so UTF-8 bytes from 0x80 up don't turn negative and count as control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        log::Warn("not opening '{}': only http and https addresses are opened", url);
        return false;
    }
    if (auto& l = Launcher()) return l({"window.open", url});
    velmora_open_tab(url.c_str());
    return true;
}

void SetLauncherForTesting(std::function<bool(const std::vector<std::string>&)> launcher) {
    Launcher() = std::move(launcher);
}

std::string AppVersion() { return VELMORA_VERSION; }

DateTime FromUnix(long long unixSeconds) {
    std::time_t t = std::time_t(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    DateTime d;
    d.year = tm.tm_year + 1900;
    // tm counts months and days of the year from 0 and years from 1900: 70, 0, 0 becomes 1970, 1,
    // 1.
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.dayOfWeek = tm.tm_wday;
    d.dayOfYear = tm.tm_yday + 1;
    d.unixSeconds = unixSeconds;
    return d;
}

DateTime Now() { return FromUnix(static_cast<long long>(std::time(nullptr))); }

void SetKeepScreenOn(bool on) { velmora_keep_screen_on(on ? 1 : 0); }

}  // namespace engine::device
