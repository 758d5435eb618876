#pragma once
#include <filesystem>

#include "app/options.h"

// Runs the game in a window (or renders one screenshot); returns the exit status.
// Prints the autoplay summary; the exit status of an autoplay run.
namespace autoplay { struct Result; }
int ReportAutoplay(const autoplay::Result& r);

int RunWindowed(const Options& opt, const std::filesystem::path& dataDir);
