#pragma once
// The lose screen: reports the level's end and offers to try the level again or give up,
// which costs a little of the reward glove's progress and, after a boss, a level or two.
#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/ui/sprite.h"
#include "game/ui/ui_manager.h"

namespace engine::ui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

class SLose : public UIController {
public:
    engine::ui::RectTransform* groupBtn = nullptr;
    engine::ui::Image* imgRewardGlovesBG = nullptr;
    engine::ui::Image* imgRewardGloves = nullptr;
    engine::ui::Button* btnTryAgain = nullptr;
    std::vector<engine::ui::SpritePtr> spriteTryAgain;  // [0] outside the arena, [2] in it
    // Wording by where the loss happened. The try-again caption: "TRY AGAIN" in the main line;
    // after a special world, where the button goes instead ("{level}" stands for the main-line
    // level it starts); in the arena, that it leaves without a result. In the arena the title
    // names the match and "no" says it takes the loss.
    engine::ui::Text* txtTitle = nullptr;
    engine::ui::Text* txtTryAgain = nullptr;
    engine::ui::Text* txtNo = nullptr;
    std::string levelTitle = "LEVEL FAILED", arenaTitle = "MATCH LOST";
    std::string tryAgainText = "TRY AGAIN";
    std::string backToLevelText = "BACK TO LEVEL {level}";
    std::string arenaTryAgainText = "LEAVE, NO RESULT";
    std::string noText = "No, thanks", arenaNoText = "Take the loss";
    // Giving up a boss level sends the player back, so the button names the level it leads to.
    std::string noBackText = "Back to level {level}";
    // One line naming the wild monster that reached the avatar ("{name}" stands for it);
    // hidden when the loss came another way.
    engine::ui::Text* txtReached = nullptr;
    std::string reachedText = "{name} reached you!";

    void Show(bool value) override;
    void BtnWatchVideoRetry();
    void BtnNo();
    engine::Routine IERewardGloves(float result, engine::ui::Image* imgResult);
    void RewardGloves(float result, engine::ui::Image* imgResult);

    // Levels a main-line loss of a level of `kind` sends the player back by.
    static int LevelsBackAfterLoss(int kind);

private:
    void ShowTryAgainLabel(bool arena, bool specialWorld);
    bool leaving_ = false;  // a button was pressed: the group slides out, further presses wait
    void AfterTryAgain();
    void AfterNo();
};
