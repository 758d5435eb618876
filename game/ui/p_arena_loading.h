#pragma once
// The arena's loading popup (both teams over a versus emblem while the arena map loads behind a
// filling bar) and the arena monster bar shown during a match in place of the normal one.
#include <array>
#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "game/ui/ui_manager.h"

namespace engine::ui {
class Image;
class RectTransform;
class Slider;
class Text;
}  // namespace engine::ui

class PArenaLoading : public UIController {
public:
    engine::ui::Slider* loadingSlider = nullptr;
    engine::ui::Text* txtProgress = nullptr;
    engine::ui::RectTransform* imgV = nullptr;
    engine::ui::RectTransform* imgS = nullptr;
    engine::ui::RectTransform* redTeam = nullptr;
    engine::ui::RectTransform* blueTeam = nullptr;
    engine::ui::Text* txtNameRed = nullptr;
    std::array<engine::ui::Image*, 5> monsterRed{};
    engine::ui::Text* txtNameBlue = nullptr;
    std::array<engine::ui::Image*, 5> monsterBlue{};

    // Marks the match begun (`isInArena`), slides both teams in and starts the loading bar.
    void Show(bool value) override;
    // The match is on its way: the back key waits (the lobby below must not take it).
    bool Back() override { return true; }
    void LoadBlueTeam();
    void LoadRedTeam();
    // Draws the opponent team by the player's arena rank (the game keeps it); returns the
    // opponent's name.
    std::string LoadRedMonster();
    // Loads the arena, then fills the bar 0.002 a frame; at the end the match's HUD shows.
    engine::Routine IERunLoadingBar();

    // The progress text: the value times 100 with two decimals and no leading zero, then "%".
    static std::string ProgressText(float value);
};

// The arena monster bar: the five team portraits, each inside its slot background, named by
// the monster's ID so a fallen member can redden its slot.
class ArenaMonsterView : public UIController {
public:
    std::array<engine::ui::Image*, 5> imgAvatarMonster{};

    void Show(bool value) override;
};
