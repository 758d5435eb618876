#pragma once
// Builds the arena's screens on the screens canvas: the lobby with its row template, the team
// editor with its avatar item template, the loading popup and the arena monster bar, laid out
// for a phone held upright (reference 720 x 1280), and wires them into the UIManager.
#include <filesystem>

#include "engine/core/scene.h"
#include "game/scene/screens_builder.h"

class SArena;
class PChangeInfo;
class PArenaLoading;
class ArenaMonsterView;
class MonsterView;

struct ArenaScreens {
    SArena* lobby = nullptr;
    PChangeInfo* editor = nullptr;
    PArenaLoading* loading = nullptr;
    ArenaMonsterView* bar = nullptr;
};

// Reads `arenaFile` (content/arena.json: texts, colours, the loading bar's maximum); a missing
// or malformed field throws content::ContentError. Everything starts hidden.
ArenaScreens BuildArenaScreens(engine::Scene& scene, UIManager& ui, const ScreenObjects& screens, MonsterView* monsterBar,
                               const std::filesystem::path& arenaFile);
