#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// The folder for saves and preferences: `override` when given, else $XDG_DATA_HOME/velmora,
// else ~/.local/share/velmora. Created when missing; empty path (with a log line) on failure.
std::filesystem::path ResolveDataDir(const std::string& override = {});

// Where the content was looked for, and where it was found (empty when nowhere).
struct ContentSearch {
    std::filesystem::path found;
    std::vector<std::filesystem::path> tried;
    bool fromEnv = false;  // VELMORA_CONTENT_DIR chose the one place
};

// The content folder, looked for in this order:
//   1. `env` (the value of VELMORA_CONTENT_DIR) when set: the one place looked at;
//   2. content/ beside the executable `exe`;
//   3. ../share/games/velmora relative to the executable's folder (the installed layout);
//   4. `built`, the build's own source tree (empty in builds made to be installed).
// Places 2 to 4 count only when they hold a level script, so an unrelated folder named
// content/ is passed over.
ContentSearch FindContent(const char* env, const std::filesystem::path& exe, const std::filesystem::path& built);

// The message for a search that found nothing: every place tried, in order.
std::string DescribeMissingContent(const ContentSearch& search);

// This process's executable, from /proc/self/exe; empty when that cannot be read.
std::filesystem::path ExecutablePath();

// The search above for this process (VELMORA_CONTENT_DIR, the executable, the build tree),
// made once.
const ContentSearch& ThisContentSearch();

// The folder of the game's content files (level script, catalogue, maps, font); empty when
// none was found (the executable stops at start-up with DescribeMissingContent then).
std::filesystem::path ContentDir();

}  // namespace engine
