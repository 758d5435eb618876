#pragma once
// Builds the win, lose and evolve screens on the screens canvas, laid out for a phone held
// upright (reference 720 x 1280), and wires them into the UIManager.
#include <filesystem>

#include "engine/core/scene.h"
#include "game/scene/screens_builder.h"

class SWin;
class SLose;
class SEvolve;

struct ResultScreens {
    SWin* win = nullptr;
    SLose* lose = nullptr;
    SEvolve* evolve = nullptr;
};

// Reads `resultsFile` (content/results.json: texts, colours, the glove's scale); a missing or
// malformed field throws content::ContentError. The screens go next to the others of `screens`
// and start hidden.
ResultScreens BuildResultScreens(engine::Scene& scene, UIManager& ui, const ScreenObjects& screens,
                                 const std::filesystem::path& resultsFile);
