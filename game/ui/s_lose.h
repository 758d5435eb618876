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
    // The try-again caption: "TRY AGAIN" in the main line; after a special world, where the
    // button goes instead ("{level}" stands for the main-line level it starts).
    engine::ui::Text* txtTryAgain = nullptr;
    std::string tryAgainText = "TRY AGAIN";
    std::string backToLevelText = "BACK TO LEVEL {level}";

    void Show(bool value) override;
    void BtnWatchVideoRetry();
    void BtnNo();
    engine::Routine IERewardGloves(float result, engine::ui::Image* imgResult);
    void RewardGloves(float result, engine::ui::Image* imgResult);

    // Levels a main-line loss of a level of `kind` sends the player back by.
    static int LevelsBackAfterLoss(int kind);

private:
    void ShowTryAgainLabel(bool specialWorld);
    bool leaving_ = false;  // a button was pressed: the group slides out, further presses wait
    void AfterTryAgain();
    void AfterNo();
};
