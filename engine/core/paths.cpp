/*
 * Chooses the data folder and the content folder from ordered fallbacks, where the first that
 * applies wins.
 */
#include "engine/core/paths.h"

#include <cstdlib>
#include <system_error>

#include "engine/core/log.h"

namespace engine {

std::filesystem::path ResolveDataDir(const std::string& override) {
    std::filesystem::path dir;
    // A variable that is set but empty counts as unset, so an empty XDG_DATA_HOME falls through to
    // HOME.
    if (!override.empty()) {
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
    // create_directories reports through ec instead of throwing, so callers must test for the
    // empty path.
    if (ec || !std::filesystem::is_directory(dir)) {
        log::Error("Cannot use data folder {}: {}", dir.string(), ec ? ec.message() : "not a folder");
        return {};
    }
    return dir;
}

std::filesystem::path ContentDir() {
    if (const char* env = std::getenv("VELMORA_CONTENT_DIR"); env && *env) return env;
    std::filesystem::path built = VELMORA_CONTENT_DIR;
    // The macro is fixed at build time and its folder may not exist where the program runs; the
    // working directory is then the last resort.
    if (std::filesystem::is_directory(built)) return built;
    return std::filesystem::current_path() / "content";
}

}  // namespace engine
