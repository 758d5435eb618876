#pragma once
// The win screen: reports the level's end, fills the reward glove by its new progress and,
// once the fill has run, lets the player go on to the next level.
#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/ui/sprite.h"
#include "game/ui/ui_manager.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

class SWin : public UIController {
public:
    engine::ui::Image* imgRewardGlovesBG = nullptr;
    engine::ui::Image* imgRewardGloves = nullptr;  // radial fill: the glove's progress
    engine::ui::Button* btnClaimGloves = nullptr;
    engine::ui::Button* btnNext = nullptr;
    std::vector<engine::ui::SpritePtr> btnClaimGlovesSprite;
    // The title says what was won: a level, or a match in the arena.
    engine::ui::Text* txtTitle = nullptr;
    std::string levelTitle;
    std::string arenaTitle;

    void Show(bool value) override;
    engine::Routine IERewardGloves(float result, engine::ui::Image* imgResult);
    void RewardGloves(float result, engine::ui::Image* imgResult);
    void BtnClaimGloves();
    void BtnNext();
    // True when a bar slot after the first holds a monster.
    static bool CheckAvailableMonster();
};

// Steps shared by the result screens.
namespace result_flow {
// Sends "level_finish" with the level's mode, type, number, `result` and its time in seconds.
void SendLevelFinish(const std::string& result);
// Destroys the buff card left on the HUD, if any.
void RemoveBuffCard();
// Shows the reward glove's background and picture, filled by its saved status.
void ShowGloveDisplay(engine::ui::Image* bg, engine::ui::Image* img);
// The reward glove's identifier and saved status (0 when none is saved).
int RewardGlove();
float GloveStatus(int g);
void SetGloveStatus(int g, float status);
// The avatar goes back to idle with an empty hand, the losing and special-world flags clear
// and the map is emptied, boss included.
void ResetAfterResult();
// Reads and adds to an integer preference.
int PrefInt(const std::string& key);
void AddPrefInt(const std::string& key, int delta);
void Click();
// Loads the current level and shows home.
void LoadLevelAndGoHome();
// After a result: the exchange when it is due, else the current level and home.
void ContinueMainLine();
}  // namespace result_flow
