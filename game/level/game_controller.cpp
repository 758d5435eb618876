/*
 * Holds the state of play that level code shares and wraps the tables, random draws and scene
 * settings it needs. Waking publishes the controller through `ins`, resets the flags and sets up
 * the player before the saves are initialized. Game data is built on first use, and draws go
 * through the scene's one random generator.
 */
#include "game/level/game_controller.h"

#include "engine/core/log.h"
#include "engine/nav/nav_graph.h"
#include "engine/platform/device.h"
#include "engine/store/preference_store.h"
#include "game/data/static_string.h"
#include "game/player/player_controller.h"

GameController::~GameController() {
    // A newer controller may already have taken `ins`; the old one must not clear it.
    if (ins == this) ins = nullptr;
}

void GameController::OnAwake() {
    ins = this;
    appOpenAdsShowed = isPlaying = isLosing = isEvolving = isMoving = winChecked = false;
    isInArena = isInSpecialWorld = isExchangeMap = isSpin = isChoosingBuff = false;
    chosenMonster = -1;
    if (player) {
        // Set before Setup, so the player can already reach its controller there.
        player->gameController = this;
        player->Setup();
    }
    InitializationSave();
}

// Built once from the fields as they stand at the first call; later changes to `clock` or
// `allGloves` do not rebuild it. A preference store must exist by then.
game::GameData& GameController::data() {
    if (!data_) {
        if (!prefs) prefs = engine::PreferenceStore::Instance();
        int gloves = allGloves.empty() ? 1 : int(allGloves.size());
        if (clock) data_ = std::make_unique<game::GameData>(*prefs, node()->scene()->random, txtArenaTop100, gloves, clock);
        else data_ = std::make_unique<game::GameData>(*prefs, node()->scene()->random, txtArenaTop100, gloves);
    }
    return *data_;
}

// Without a script this gives -1, the same as an empty cell.
int GameController::ReadInt(int r, int c) const { return txtLevelScript ? game::ReadInt(*txtLevelScript, r, c) : -1; }
float GameController::ReadFloat(int r, int c) const {
    return txtLevelScript ? game::ReadFloat(*txtLevelScript, r, c) : -1.f;
}
std::string GameController::ReadString(int r, int c) const {
    return txtLevelScript ? game::ReadString(*txtLevelScript, r, c) : std::string();
}
int GameController::Random(const std::vector<int>& allRate) { return game::Random(allRate, node()->scene()->random); }
bool GameController::RandomByPercent(int percent) { return game::RandomByPercent(percent, node()->scene()->random); }

void GameController::MarkLevelStart(const std::string& mode, const std::string& type, int level) {
    timeStartLevel = float(node()->scene()->time.time);
    gameMode = mode;
    levelType = type;
    levelNumber = level;
}

void GameController::ChangeTime(bool isDay) {
    engine::Scene& s = *node()->scene();
    if (sea) sea->SetActive(isDay);
    auto& skies = isDay ? skyDay : skyNight;
    auto& rs = engine::RenderSettings::Of(s);
    // An empty list keeps the current skybox and makes no draw.
    if (!skies.empty()) rs.skybox = skies[size_t(s.random.Range(0, int(skies.size())))];
    if (mainLight) mainLight->intensity = isDay ? 0.45f : 0.25f;
    if (fillLight) fillLight->intensity = isDay ? 0.45f : 0.f;
}

void GameController::Vibrate() {
    // `prefs` may stay null until data() fills it in; until then nothing vibrates.
    if (prefs && prefs->GetInt(game::StaticString::saveVibration) != 0) engine::device::Vibrate();
}

engine::ui::SpritePtr GameController::FindAvatar(const std::string& name) const {
    for (auto& s : allAvatar)
        if (s && s->name == name) return s;
    engine::log::Warn("Cant find sprite: {}", name);
    return nullptr;
}

void GameController::UpdateAStar() {
    if (!pathGraph || !currentMap) return;
    // The graph moves to the current map before it is scanned, so call this after `currentMap`
    // changes.
    pathGraph->center = currentMap->node()->position();
    pathGraph->Scan();
}
