/*
 * Finds the folder for saves and the folder of game content. ResolveDataDir settles on one
 * candidate and creates it, while FindContent only looks, recording each place it tries so that
 * DescribeMissingContent can list them. ThisContentSearch runs that search for the current process
 * and keeps the result, which ContentDir reads.
 */
#include "engine/core/paths.h"

#include <cstdlib>
#include <system_error>

#include "engine/core/log.h"

namespace engine {

std::filesystem::path ResolveDataDir(const std::string& override) {
    std::filesystem::path dir;
    if (!override.empty()) {
        // The first source that is set wins for good: if its folder cannot be made, the result is
        // empty and the later ones are not tried.
        dir = override;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        dir = std::filesystem::path(xdg) / "velmora";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = std::filesystem::path(home) / ".local" / "share" / "velmora";
    } else {
        dir = std::filesystem::current_path() / "velmora-data";
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The return value of create_directories is not used, since false also means the folder
    // already existed.
    if (ec || !std::filesystem::is_directory(dir)) {
        log::Error("Cannot use data folder {}: {}", dir.string(), ec ? ec.message() : "not a folder");
        return {};
    }
    return dir;
}

ContentSearch FindContent(const char* env, const std::filesystem::path& exe, const std::filesystem::path& built) {
    namespace fs = std::filesystem;
    ContentSearch s;
    std::error_code ec;
    if (env && *env) {
        s.fromEnv = true;
        // Recorded before the check, because DescribeMissingContent reads tried.front() whenever
        // fromEnv is set.
        s.tried.emplace_back(env);
        if (fs::is_directory(env, ec)) s.found = env;
        return s;
    }
    auto look = [&](const fs::path& dir) {
        // Once a place is found the later calls do nothing, so tried then ends with the found
        // folder.
        if (dir.empty() || !s.found.empty()) return;
        fs::path d = dir.lexically_normal();
        // A trailing slash leaves an empty filename; parent_path drops it, so "/opt/content/"
        // becomes "/opt/content".
        if (!d.empty() && d.filename().empty()) d = d.parent_path();
        s.tried.push_back(d);
        // An error in the check counts as not found, and the search goes on.
        if (fs::is_regular_file(d / "level_script.csv", ec)) s.found = d;
    };
    if (!exe.empty()) {
        fs::path bin = exe.parent_path();
        look(bin / "content");
        // From /usr/bin this normalises to /usr/share/games/velmora.
        look(bin / ".." / "share" / "games" / "velmora");
    }
    look(built);
    return s;
}

std::string DescribeMissingContent(const ContentSearch& search) {
    if (search.fromEnv) return "VELMORA_CONTENT_DIR names no content folder: " + search.tried.front().string();
    if (search.tried.empty()) return "no content folder found (no VELMORA_CONTENT_DIR, and the executable's path is unknown)";
    std::string m = "no content folder found; looked in";
    for (size_t i = 0; i < search.tried.size(); ++i) m += (i ? ", " : " ") + search.tried[i].string();
    return m;
}

std::filesystem::path ExecutablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

const ContentSearch& ThisContentSearch() {
    // Evaluated on the first call only, so later changes to the environment variable have no
    // effect.
    static const ContentSearch search = FindContent(std::getenv("VELMORA_CONTENT_DIR"), ExecutablePath(),
                                                    std::filesystem::path(VELMORA_BUILD_TREE_CONTENT));
    return search;
}

std::filesystem::path ContentDir() { return ThisContentSearch().found; }

}  // namespace engine
