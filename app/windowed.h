#pragma once
#include <filesystem>

#include "app/options.h"

// Runs the game in a window (or renders one screenshot); returns the exit status.
int RunWindowed(const Options& opt, const std::filesystem::path& dataDir);
