#pragma once
// Builds the screen-space canvas with every screen and popup of the screen manager, laid out
// for a phone held upright (reference 720 x 1280), and wires them into the UIManager.
#include <filesystem>

#include "engine/core/scene.h"

class UIManager;
class SHome;
class SIngame;
class PSettings;
class PLogin;
class PDailyReward;
class SGloves;
class SCollection;
class SShop;
class SSpin;
class SExchange;
class Version;
class Toast;
namespace engine::ui {
class Canvas;
}

struct ScreenObjects {
    engine::ui::Canvas* canvas = nullptr;
    SHome* home = nullptr;
    SIngame* ingame = nullptr;
    PSettings* settings = nullptr;
    PLogin* login = nullptr;
    PDailyReward* daily = nullptr;
    SGloves* gloves = nullptr;
    SCollection* collection = nullptr;
    SShop* shop = nullptr;
    SSpin* spin = nullptr;
    SExchange* exchange = nullptr;
    Version* version = nullptr;
    Toast* toast = nullptr;
};

// Reads `uiFile` (content/ui.json: texts, colours, the privacy-policy address); a missing or
// malformed field throws content::ContentError. Every screen and popup starts hidden; the
// manager shows them on its first frame.
ScreenObjects BuildScreens(engine::Scene& scene, UIManager& ui, const std::filesystem::path& uiFile);
