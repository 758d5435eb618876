/*
 * Wraps the few desktop services a game asks for, using SDL for rumble and screen sleep and child
 * processes for the browser. OpenURL checks the address first, then hands each opener command in
 * turn to a runner: the real one on a detached thread, or the test launcher on the calling thread.
 * The rumble device is searched for once, on the first Vibrate, and kept in file-level globals.
 */
#include "engine/platform/device.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "engine/core/log.h"

extern char** environ;

namespace engine::device {

namespace {

// The one launcher slot, created on first use and shared by OpenURL and SetLauncherForTesting; an
// empty function means real programs are started.
std::function<bool(const std::vector<std::string>&)>& Launcher() {
    static std::function<bool(const std::vector<std::string>&)> l;
    return l;
}

// Runs an opener with its standard streams on /dev/null, so its complaints (no browser set up)
// stay out of the game's terminal, and waits for it. True when it started and exited with 0.
bool RunOpener(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // The spawn call reads argv up to this null. The pointers borrow from args, which outlives the
    // call.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return false;
    int status = 0;
    // A signal can interrupt the wait, so EINTR waits again; leaving early would lose the exit
    // status and the child would stay a zombie.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Tries each browser opener in turn until one succeeds; when none does, says so in one line.
void OpenWithFirstOpener(const std::string& url, const std::function<bool(const std::vector<std::string>&)>& run) {
    const std::vector<std::vector<std::string>> openers{{"xdg-open", url}, {"gio", "open", url}};
    for (auto& args : openers)
        if (run(args)) return;
    log::Warn("no browser opened {}: xdg-open and gio open both failed", url);
}

SDL_Haptic* g_haptic = nullptr;
SDL_GameController* g_pad = nullptr;
bool g_hapticTried = false;

void OpenRumbleDevice() {
    if (g_hapticTried) return;
    // Set before the search, so a failed one is not repeated at every vibration. A device plugged
    // in later is therefore not picked up.
    g_hapticTried = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
        g_haptic = SDL_HapticOpen(0);
        // A haptic device that cannot do simple rumble is closed and cleared, which lets the
        // controller search below run.
        if (g_haptic && SDL_HapticRumbleInit(g_haptic) != 0) {
            SDL_HapticClose(g_haptic);
            g_haptic = nullptr;
        }
    }
    if (!g_haptic && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        for (int i = 0; i < SDL_NumJoysticks() && !g_pad; ++i)
            if (SDL_IsGameController(i)) g_pad = SDL_GameControllerOpen(i);
    }
}

}  // namespace

bool Vibrate(int ms) {
    OpenRumbleDevice();
    // Both paths ask for about three quarters strength: 0xC000 of 0xFFFF is 49152 / 65535, or
    // 0.75. The clamp matters because -1 cast to Uint32 would be 4294967295 ms.
    if (g_haptic) return SDL_HapticRumblePlay(g_haptic, 0.75f, Uint32(std::max(0, ms))) == 0;
    if (g_pad) return SDL_GameControllerRumble(g_pad, 0xC000, 0xC000, Uint32(std::max(0, ms))) == 0;
    return false;
}

bool IsWebAddress(const std::string& url) {
    std::string lower;
    // Only the scheme check uses the lowered copy. It has the same length as url, so hostStart
    // fits both.
    for (char c : url) lower += char(std::tolower(static_cast<unsigned char>(c)));
    size_t hostStart;
    if (lower.rfind("http://", 0) == 0) hostStart = 7;
    else if (lower.rfind("https://", 0) == 0) hostStart = 8;
    else return false;
    if (url.size() <= hostStart || url[hostStart] == '/') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        log::Warn("not opening '{}': only http and https addresses are opened", url);
        return false;
    }
    if (auto& l = Launcher()) {
        OpenWithFirstOpener(url, l);
        return true;
    }
    // An opener may wait for the browser; the game does not.
    std::thread([url] { OpenWithFirstOpener(url, RunOpener); }).detach();
    return true;
}

void SetLauncherForTesting(std::function<bool(const std::vector<std::string>&)> launcher) {
    Launcher() = std::move(launcher);
}

std::string AppVersion() {
#ifdef VELMORA_VERSION
    return VELMORA_VERSION;
#else
    return "0.0.0";
#endif
}

// The C library counts years from 1900 and months and days of the year from 0, so 126, 0 and 0
// become 2026, 1 and 1.
DateTime FromUnix(long long unixSeconds) {
    std::time_t t = std::time_t(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    DateTime d;
    d.year = tm.tm_year + 1900;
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

void SetKeepScreenOn(bool on) {
    // Without SDL video the request is dropped, not remembered.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (on) SDL_DisableScreenSaver(); else SDL_EnableScreenSaver();
}

}  // namespace engine::device
