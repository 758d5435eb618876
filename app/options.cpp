#include "app/options.h"

#include <charconv>
#include <cstring>

static bool ParseInt(const char* s, long long& v) {
    auto [p, ec] = std::from_chars(s, s + std::strlen(s), v);
    return ec == std::errc() && *p == '\0';
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            const char* v = value("--frames");
            long long n;
            if (!v) return false;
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
        } else if (a == "--data-dir") {
            const char* v = value("--data-dir");
            if (!v) return false;
            if (!*v) {
                error = "--data-dir needs a folder";
                return false;
            }
            o.dataDir = v;
        } else {
            error = "unknown argument '" + a + "'";
            return false;
        }
    }
    return true;
}

const char* HelpText() {
    return "Usage: velmora [options]\n"
           "  --help            show this help and exit\n"
           "  --headless        run without a window or sound, 1/60 s per frame, as fast as possible\n"
           "  --frames N        run N frames, then exit 0\n"
           "  --seed N          seed the game's random numbers (default 1)\n"
           "  --data-dir DIR    keep saves and preferences in DIR\n"
           "                    (default $XDG_DATA_HOME/velmora, else ~/.local/share/velmora)\n"
           "\n"
           "       velmora save dump FILE          print a save file as JSON\n"
           "       velmora save write JSON FILE    write a save file from JSON (\"-\" reads standard input)\n";
}
