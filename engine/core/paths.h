#pragma once
#include <filesystem>
#include <string>

namespace engine {

// The folder for saves and preferences: `override` when given, else $XDG_DATA_HOME/velmora,
// else ~/.local/share/velmora. Created when missing; empty path (with a log line) on failure.
std::filesystem::path ResolveDataDir(const std::string& override = {});

// The folder of the game's content files (level script, catalogue, maps, font).
std::filesystem::path ContentDir();

}  // namespace engine
