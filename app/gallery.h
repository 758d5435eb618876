#pragma once
#include <filesystem>

// Renders contact sheets of every species, map, boss, ball and glove into `dir`, offscreen.
// Returns the process exit status.
int RunGallery(const std::filesystem::path& dir, unsigned long long seed);
