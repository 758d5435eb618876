#pragma once
// Device services: vibration, opening a web address, version text, local date and time,
// screen sleep.
#include <functional>
#include <string>
#include <vector>

namespace engine::device {

// Vibrates through SDL haptics or a game controller's rumble when one is present; otherwise
// does nothing. Returns whether a device took the request.
bool Vibrate(int milliseconds = 400);

// True for an "http://" or "https://" address with a host and no spaces or control characters.
bool IsWebAddress(const std::string& url);
// Opens a web address in the browser by starting `xdg-open URL`, else `gio open URL`, directly
// (no shell) and in the background. Their output never reaches the terminal; when neither
// works one line is logged. Anything but an http or https address is refused with a log line.
// Returns whether an attempt was started.
bool OpenURL(const std::string& url);
// Replaces the program start for tests: receives each argv that would be started, in turn, and
// answers whether it succeeded; the attempts then run at once, not in the background.
void SetLauncherForTesting(std::function<bool(const std::vector<std::string>&)> launcher);

// The application's version text, e.g. "0.1.0".
std::string AppVersion();

struct DateTime {
    int year = 1970, month = 1, day = 1;     // month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0;
    int dayOfWeek = 4;                        // 0 Sunday .. 6 Saturday
    int dayOfYear = 1;                        // 1..366
    long long unixSeconds = 0;
};
// The local date and time now.
DateTime Now();
// The local date and time of a moment in seconds since 1970 (UTC).
DateTime FromUnix(long long unixSeconds);

// Keeps the screen awake (true) or lets it sleep.
void SetKeepScreenOn(bool on);

}  // namespace engine::device
