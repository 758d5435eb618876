#pragma once
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/options.h"

namespace engine { class Scene; }

// Runs the game in a window (or renders one screenshot); returns the exit status.
// Prints the autoplay summary; the exit status of an autoplay run.
namespace autoplay { struct Result; }
int ReportAutoplay(const autoplay::Result& r);
// The built-in player of the options (--autoplay or --autoplay-arena) and its report.
autoplay::Result PlayBot(const Options& opt, engine::Scene& scene, std::function<void()> step, std::FILE* out);
int ReportBot(const Options& opt, const autoplay::Result& r);

namespace replay { struct Recording; }
// With `replaying`, plays that recording in the window (no live input but closing it).
int RunWindowed(const Options& opt, const std::filesystem::path& dataDir, const replay::Recording* replaying = nullptr);
