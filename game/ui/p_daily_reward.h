#pragma once
// The daily reward popup: five day tiles, one claim per calendar day, five claims in all. The
// prizes are monsters, extra bar slots and an evolution of the bar's monsters.
#include <string>
#include <vector>

#include "engine/ui/sprite.h"
#include "game/ui/ui_manager.h"

namespace engine::ui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

class PDailyReward : public UIController {
public:
    engine::ui::RectTransform* imgBG = nullptr;  // the sliding panel
    engine::ui::SpritePtr spriteGreen;           // a tile claimed, or claimable today
    engine::ui::SpritePtr spriteBlue;            // a tile still ahead
    std::vector<engine::ui::Image*> allDay;      // day 1 first
    std::vector<engine::Node*> allCheck;
    engine::Node* panelReward = nullptr;
    engine::ui::Text* rewardText = nullptr;
    engine::ui::Image* rewardImg = nullptr;
    engine::ui::SpritePtr slotPrizeSprite;  // the picture of a prize of bar slots
    engine::ui::Button* btnClaim = nullptr;

    static constexpr int kDays = 5;

    void Show(bool value) override;
    void LoadClaimed();
    void BtnClaim();
    void BtnQuit();
    void ClosePanel();
    // Back closes the prize panel first, as its OK does.
    bool Back() override;

protected:
    void OnUpdate() override { RefreshClaimButton(); }

private:
    void RefreshClaimButton();
    // Gives the prize of the row for `claimed` rewards already taken; sets the prize text and
    // picture.
    void GiveReward(int claimed);
};
