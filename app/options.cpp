/*
 * Turns the command line into an Options record in two stages: one pass over argv that checks and
 * stores each argument by itself, then checks on combinations, which need everything to have been
 * read. The first bad argument ends parsing with a message and false, and the record may then be
 * half filled. Defaults carry meaning here: an `at` below zero, a zero count or an empty string
 * stands for an option that was not given.
 */
#include "app/options.h"

#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/net/http.h"

// Accepts the text only if the whole of it is a number in long long's range. from_chars skips no
// blanks and takes no leading '+', so " 5", "+5", "5x" and the empty string are refused. On
// failure `v` may be left unset, which is why callers test the result before they look at the
// number.
static bool ParseInt(const char* s, long long& v) {
    auto [p, ec] = std::from_chars(s, s + std::strlen(s), v);
    return ec == std::errc() && *p == '\0';
}

// Reads the date, hour and minute, then optional seconds, and takes what is left as the zone. For
// 2026-07-14T09:30:00+02:00 the first scan ends at 16, the seconds end at 19, and the zone is
// "+02:00".
bool ParseClock(const std::string& text, int64_t& unixSeconds) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
    // %n stores the characters read so far and is not counted as a field, hence five. The length
    // 16 demands the full two-digit form: 2026-7-14T09:30 also matches five fields but ends at 15
    // and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &used) != 5 || used != 16) return false;
    size_t at = size_t(used);
    if (at < text.size() && text[at] == ':') {
        int more = 0;
        if (std::sscanf(text.c_str() + at, ":%2d%n", &sec, &more) != 1 || more != 3) return false;
        at += size_t(more);
    }
    // The day is merely held to 31 here; whether the month has that day shows in the conversions
    // below. %2d takes a minus sign, hence the tests below zero.
    if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59 || h < 0 || mi < 0 ||
        sec < 0)
        return false;
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so July 2026 is 126 and 6.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    const std::string zone = text.substr(at);
    if (zone.empty()) {
        // -1 lets mktime work out whether daylight saving time applies. mktime normalises its
        // argument, so it gets a copy: 2026-02-30 comes back as March 2nd, and the changed day
        // gives away a date that does not exist.
        tm.tm_isdst = -1;
        std::tm check = tm;
        std::time_t t = std::mktime(&check);
        if (t == std::time_t(-1) || check.tm_mday != d) return false;
        unixSeconds = int64_t(t);
        return true;
    }
    int offset = 0;
    if (zone != "Z") {
        int oh = 0, om = 0, n = 0;
        // An offset is a sign and then "HH:MM": n counts the 5 characters after the sign, and the
        // size 6 rules out text behind them. The hours stop at 14, the largest offset in use.
        if ((zone[0] != '+' && zone[0] != '-') || std::sscanf(zone.c_str() + 1, "%2d:%2d%n", &oh, &om, &n) != 2 ||
            n != 5 || zone.size() != 6 || oh > 14 || om > 59)
            return false;
        // +02:00 gives 2 * 3600 = 7200 and -03:30 gives -12600.
        offset = (zone[0] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    }
    std::tm check = tm;
    std::time_t t = timegm(&check);
    if (check.tm_mday != d) return false;  // 2026-02-30 and the like
    // A zone with a positive offset is ahead of UTC, so the offset is subtracted: 09:30+02:00 is
    // 07:30 UTC.
    unixSeconds = int64_t(t) - offset;
    // An offset can push the first hours of 1970 below zero, which is refused:
    // 1970-01-01T01:00+02:00 would be -3600.
    return unixSeconds >= 0;
}

// Walks argv from 1, past the program's name. An option given twice keeps its last value. --help
// and --version do not end the pass, so a bad argument after them is still an error.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves `i` past it, so the loop does
        // not read it as an option. Whatever follows is taken, even if it begins with a dash. At
        // the end of argv it sets the message and returns null, on which the callers return false.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            const char* v = value("--frames");
            long long n;
            if (!v) return false;
            // Negative counts are refused, which keeps -1 free for "run until quit".
            if (!ParseInt(v, n) || n < 0) {
                error = "--frames needs a whole number of frames, not '" + std::string(v) + "'";
                return false;
            }
            o.frames = n;
        } else if (a == "--seed") {
            const char* v = value("--seed");
            long long n;
            if (!v) return false;
            if (!ParseInt(v, n) || n < 0) {
                error = "--seed needs a non-negative whole number, not '" + std::string(v) + "'";
                return false;
            }
            o.seed = uint64_t(n);
        } else if (a == "--autoplay") {
            const char* v = value("--autoplay");
            long long n;
            if (!v) return false;
            // The upper limit also keeps the number well inside int for the conversion below.
            if (!ParseInt(v, n) || n < 1 || n > 100000) {
                error = "--autoplay needs a number of levels (1 or more), not '" + std::string(v) + "'";
                return false;
            }
            o.autoplay = int(n);
        } else if (a == "--autoplay-arena") {
            const char* v = value("--autoplay-arena");
            long long n;
            if (!v) return false;
            if (!ParseInt(v, n) || n < 1 || n > 100000) {
                error = "--autoplay-arena needs a number of matches (1 or more), not '" + std::string(v) + "'";
                return false;
            }
            o.autoplayArena = int(n);
        } else if (a == "--record" || a == "--replay") {
            const char* v = value(a.c_str());
            if (!v) return false;
            // An empty argument, such as an unset shell variable in quotes, would later look as if
            // the option had not been given, since emptiness is the test for that.
            if (!*v) {
                error = a + " needs a file";
                return false;
            }
            (a == "--record" ? o.record : o.replay) = v;
        } else if (a == "--report") {
            const char* v = value("--report");
            if (!v) return false;
            if (!*v) {
                error = "--report needs a folder";
                return false;
            }
            o.report = v;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--debug") {
            o.debug = true;
        } else if (a == "--gallery") {
            const char* v = value("--gallery");
            if (!v) return false;
            if (!*v) {
                error = "--gallery needs a folder";
                return false;
            }
            o.gallery = v;
        } else if (a == "--data-dir") {
            const char* v = value("--data-dir");
            if (!v) return false;
            if (!*v) {
                error = "--data-dir needs a folder";
                return false;
            }
            o.dataDir = v;
        } else if (a == "--window") {
            const char* v = value("--window");
            if (!v) return false;
            std::string sv = v;
            // Splits at the first x: 450x800 gives 450 and 800, while 450x800x2 leaves "800x2" for
            // the height, which ParseInt refuses.
            size_t x = sv.find_first_of("xX");
            long long w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(sv.substr(0, x).c_str(), w) || !ParseInt(sv.substr(x + 1).c_str(), h) ||
                w < 64 || h < 64 || w > 8192 || h > 8192) {
                error = "--window needs a size like 450x800 (64 to 8192 pixels each), not '" + sv + "'";
                return false;
            }
            o.windowWidth = int(w);
            o.windowHeight = int(h);
        } else if (a == "--screenshot") {
            const char* v = value("--screenshot");
            if (!v) return false;
            if (!*v) {
                error = "--screenshot needs a file name";
                return false;
            }
            o.screenshot = v;
        } else if (a == "--at") {
            const char* v = value("--at");
            if (!v) return false;
            char* end = nullptr;
            double t = std::strtod(v, &end);
            // end == v means that no number was read. The test is !(t >= 0.0) because strtod
            // accepts "nan", for which t < 0.0 is false and would let it through. "inf" fails on
            // the upper limit, one day or 86400 s.
            if (end == v || *end != '\0' || !(t >= 0.0) || t > 86400.0) {
                error = "--at needs a time in seconds (0 or more), not '" + std::string(v) + "'";
                return false;
            }
            o.at = t;
        } else if (a == "--remote-config") {
            const char* v = value("--remote-config");
            if (!v) return false;
            if (!engine::net::IsHttpUrl(v)) {
                error = "--remote-config needs an http:// or https:// address, not '" + std::string(v) + "'";
                return false;
            }
            if (std::string why = engine::net::UrlRefusal(v); !why.empty()) {
                error = "--remote-config: the address is refused: " + why;
                return false;
            }
            o.remoteConfig = v;
        } else if (a == "--clock") {
            const char* v = value("--clock");
            if (!v) return false;
            if (!ParseClock(v, o.clock)) {
                error = "--clock needs a date and time like 2026-07-14T09:30:00 (local), 2026-07-14T09:30:00Z or "
                        "2026-07-14T09:30:00+02:00, not '" + std::string(v) + "'";
                return false;
            }
            // A flag of its own is needed because 0 is a valid clock, the first second of 1970.
            o.clockSet = true;
        } else if (a == "--crash-for-test") {
            o.crashForTest = true;
        } else {
            error = "unknown argument '" + a + "'";
            return false;
        }
    }
    // These checks wait until argv has been read, so the order in which options are typed does not
    // matter. `at` starts at -1, so --at 0 without a screenshot is noticed too.
    if (o.at >= 0.0 && o.screenshot.empty()) {
        error = "--at goes with --screenshot FILE";
        return false;
    }
    if (o.autoplay > 0 && o.autoplayArena > 0) {
        error = "--autoplay and --autoplay-arena cannot be used together";
        return false;
    }
    // --seed and --window are not refused beside --replay; RunReplay replaces them with the
    // recording's values.
    if (!o.replay.empty() && (!o.record.empty() || o.autoplay > 0 || o.autoplayArena > 0 || !o.screenshot.empty() || o.clockSet)) {
        error = "--replay plays a recording alone, on its own clock (no --record, --autoplay, --screenshot or --clock)";
        return false;
    }
    // This also refuses --report with --autoplay-arena, since PlayBot's arena run takes no report
    // folder.
    if (!o.report.empty() && o.autoplay <= 0) {
        error = "--report goes with --autoplay N";
        return false;
    }
    if (!o.screenshot.empty() && o.headless) {
        error = "--screenshot draws the game and cannot be used with --headless";
        return false;
    }
    // From here on, an `at` below zero means that no screenshot was asked for.
    if (!o.screenshot.empty() && o.at < 0.0) o.at = 0.0;
    return true;
}

// One literal joined from adjacent pieces, so the pointer stays valid for the life of the program.
// The text repeats values set elsewhere, such as 450x800 in Options and the exit statuses in
// main.cpp; a change there has to be made here too.
const char* HelpText() {
    return "Usage: velmora [options]\n"
           "  --help            show this help and exit\n"
           "  --version         print the version, the content's digest and its folder, and exit\n"
           "  --headless        run without a window or sound, 1/60 s per frame, as fast as possible\n"
           "  --frames N        run N frames, then exit 0\n"
           "  --seed N          seed the game's random numbers (default 1)\n"
           "  --data-dir DIR    keep saves and preferences in DIR\n"
           "                    (default $XDG_DATA_HOME/velmora, else ~/.local/share/velmora)\n"
           "  --window WxH      window size in points (default 450x800, portrait; the window can be resized)\n"
           "  --screenshot FILE render the game and write a PNG of the window's size, then exit\n"
           "  --at SECONDS      game time of the screenshot (default 0); the game steps 1/60 s per frame,\n"
           "                    and with --autoplay or --autoplay-arena the built-in player plays until then\n"
           "  --autoplay N      the built-in player plays N levels, each try counted (with --headless as fast as possible)\n"
           "  --report DIR      with --autoplay N: N levels counted (a loss is tried again; 20 losses of one\n"
           "                    level in a row end the run as stuck, exit 1),\n"
           "                    one row per level in DIR/levels.csv (level, type, tries, result, game and\n"
           "                    wall seconds, monsters caught, bar size, bar health) and a chart of tries and\n"
           "                    game time per level in DIR/balance.png (tools/balance-chart, python3-matplotlib)\n"
           "  --record FILE     record the session into FILE (version, seed, window, content digest, the data\n"
           "                    folder, every input event with its frame, each frame's time step) and end\n"
           "                    with \"state: HEX\", a digest of saves, preferences, level and monsters on the\n"
           "                    field; windowed sessions record into recordings/ in the data folder anyway\n"
           "                    (the newest three are kept, and a crash report names the session's)\n"
           "  --replay FILE     play a recording back, headless or in a window, with no live input, from a\n"
           "                    copy of its data folder; prints \"state: HEX\" and exits 1 when it differs\n"
           "                    from the recording's, when the recording has no final state (cut short:\n"
           "                    nothing to compare), or when it is of another version or content\n"
           "  --autoplay-arena N\n"
           "                    the built-in player plays N arena matches (the tutorial first on a fresh\n"
           "                    install; an empty team is filled from the monster bar), printing\n"
           "                    \"match=K result=won|lost rank=R points=P time=S\" per match; exit 1 when a\n"
           "                    match does not end within 300 s of game time\n"
           "  --clock TIME      the date and time the game's clock starts at (daily reward, arena hours), as\n"
           "                    2026-07-14T09:30:00 (local), ...Z (UTC) or ...+02:00; headless runs start at\n"
           "                    2026-01-01T12:00:00Z without it, so a seed gives the same run and state whenever\n"
           "                    it runs; windowed runs keep the real clock\n"
           "  --debug           show the debug tools: \"+ALL\" on home (every monster) and the shop's level jump\n"
           "  --demo            show the engine's demo scene (sky, shapes, text, a button) instead of the game\n"
           "  --gallery DIR     render contact sheets of every monster, map, boss, ball and glove into DIR\n"
           "  --remote-config URL\n"
           "                    fetch the remote configuration from URL (http or https): a JSON object of\n"
           "                    key -> bool, number or string, e.g. {\"show_interstitial_ads_interval\": 45};\n"
           "                    else $VELMORA_REMOTE_CONFIG_URL, else remoteConfigUrl in content/services.json\n"
           "Windowed runs need a display; SDL_VIDEODRIVER=offscreen renders without one.\n"
           "Content: $VELMORA_CONTENT_DIR when set, else content/ beside the executable, else\n"
           "../share/games/velmora from the executable's folder, else the source tree it was built from.\n"
           "Exit status: 0 done; 1 start-up failed (content missing or broken, data folder in use by another Velmora), bad input\n"
           "to save, an autoplay that stops making progress, a replay that differs or has nothing to compare,\n"
           "or an output asked for (--record, --screenshot, --report) that could not be written;\n"
           "2 bad arguments, no display, or an output that cannot be written from the start;\n"
           "3 a headless run could not save all of its progress.\n"
           "A crash writes a report into crashes/ in the data folder; the next start names it and,\n"
           "when crashReportUrl is set in content/services.json, sends it there.\n"
           "\n"
           "       velmora save dump FILE          print a save file as JSON\n"
           "       velmora save write JSON FILE    write a save file from JSON (\"-\" reads standard input)\n";
}
