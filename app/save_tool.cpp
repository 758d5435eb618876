/*
 * Backs the `save` command: dump goes from a save file through SaveSystem to JSON on stdout, and
 * write goes from JSON to encoded bytes, then to a record that SaveSystem stores. The limits come
 * from the game's content when it loads, except for files that write does not know as the game's
 * own. Errors and warnings go to stderr, so a dump can be redirected into a file and later given
 * to write.
 */
#include "app/save_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/data/save_json.h"
#include "game/data/save_system.h"
#include "game/scene/boot.h"
#include "game/scene/content_error.h"
#include "game/scene/main_scene.h"

namespace {

// No JSON of a save the game can read comes near this.
constexpr size_t kMaxJsonBytes = 64u << 20;

int Usage() {
    std::fprintf(stderr, "usage: velmora save dump FILE | velmora save write JSON FILE\n");
    return 2;
}

// Reads at most kMaxJsonBytes of a file or of standard input ("-"); `error` says why not.
bool ReadText(const std::string& source, std::string& text, std::string& error) {
    // Never waits on a FIFO or a device: only a regular file (or standard input) is read.
    int fd = source == "-" ? STDIN_FILENO : ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::string("cannot read ") + source + ": " + std::strerror(errno);
        return false;
    }
    // Checked on the open descriptor, so the file tested is the very one that is read. O_NONBLOCK
    // lets open return at once on a FIFO, which is then turned away here; standard input may be a
    // pipe and is exempt.
    if (fd != STDIN_FILENO) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            error = source + " is not a regular file; JSON is read from a file or from standard input (\"-\")";
            return false;
        }
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("cannot read ") + source + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        // Tested before appending, so `text` does not grow beyond 64 MiB (64 << 20 bytes) even
        // from an endless pipe.
        if (text.size() + size_t(n) > kMaxJsonBytes) {
            error = source + " is larger than any save's JSON (" + std::to_string(kMaxJsonBytes >> 20) + " MiB)";
            ok = false;
            break;
        }
        text.append(buf, size_t(n));
    }
    if (fd != STDIN_FILENO) ::close(fd);
    return ok;
}

// The limits the game reads its save files with: from the content when it loads, else the
// format's own.
game::SaveBounds GameBounds() {
    try {
        // Thrown to reach the catch below, so missing content gets the same warning and fallback
        // as content that fails to load.
        if (engine::ContentDir().empty()) throw std::runtime_error(engine::DescribeMissingContent(engine::ThisContentSearch()));
        // The console log is off while the content loads and has to be switched on again both
        // after the load and in the catch.
        engine::log::SetConsoleEnabled(false);
        auto content = scene::LoadContent(engine::ContentDir());
        engine::log::SetConsoleEnabled(true);
        return SaveBoundsOf(*content);
    } catch (const std::exception& e) {
        engine::log::SetConsoleEnabled(true);
        std::fprintf(stderr, "velmora save: warning: content not read (%s); checking against the format's limits only\n",
                     e.what());
        return {};
    }
}

int Dump(const std::string& path) {
    std::string error;
    // Has to come before Inspect, which is handed no limits of its own.
    game::SaveSystem::SetBounds(GameBounds());
    auto save = game::SaveSystem::Inspect(path, &error);
    if (!save) {
        std::fprintf(stderr, "velmora save dump: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    bool replaced = false;
    std::string text = game::SaveGameToJsonText(*save, &replaced);
    // The JSON is still printed and the status stays 0; the warning goes to stderr to keep stdout
    // pure JSON.
    if (replaced)
        std::fprintf(stderr,
                     "velmora save dump: warning: %s holds text that is not UTF-8; it is shown with replacement "
                     "characters (U+FFFD), and writing this JSON back would change it\n",
                     path.c_str());
    std::cout << text << "\n";
    return 0;
}

int Write(const std::string& source, const std::string& path) {
    struct stat st {};
    // A path that does not exist yet passes, since write may create it. The target is looked at
    // first, so a refusal leaves standard input unread.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "velmora save write: %s is not a regular file; only save files are written\n", path.c_str());
        return 1;
    }
    std::string text, error;
    if (!ReadText(source, text, error)) {
        std::fprintf(stderr, "velmora save write: %s\n", error.c_str());
        return 1;
    }
    // The game's own files are held to what the game writes; any other file to the format.
    const game::SaveFile file = game::SaveFileOf(path);
    auto bytes = game::SaveFileFromJsonText(text, file, file == game::SaveFile::Other ? game::SaveBounds{} : GameBounds(),
                                            &error);
    if (!bytes) {
        std::fprintf(stderr, "velmora save write: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    // SaveData takes a record, not bytes, so the encoded file is decoded again; if that gives no
    // record, nothing is written.
    auto save = game::DecodeSaveGame(*bytes).save;
    if (!save || !game::SaveSystem::SaveData(*save, path)) {
        std::fprintf(stderr, "velmora save write: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int RunSaveTool(int argc, char** argv) {
    if (argc < 1) return Usage();
    try {
        std::string cmd = argv[0];
        // argc counts the command itself: `velmora save dump FILE` arrives here with argc 2.
        if (cmd == "dump" && argc == 2) return Dump(argv[1]);
        if (cmd == "write" && argc == 3) return Write(argv[1], argv[2]);
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora save: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "velmora save: unexpected failure\n");
        return 1;
    }
}
