#pragma once
// The monster exchange: one of the player's monsters and an offered one stand side by side on
// the exchange map; the player trades, asks for another pairing, or declines.
#include <array>

#include "engine/core/template.h"
#include "engine/ui/sprite.h"
#include "game/ui/ui_manager.h"

class BtnChoseMonster;
struct ExchangeOffer;

namespace engine::ui {
class RectTransform;
}

class SExchange : public UIController {
public:
    engine::ui::RectTransform* btnChange = nullptr;
    engine::ui::RectTransform* btnExchange = nullptr;
    engine::ui::RectTransform* btnNo = nullptr;
    std::array<engine::ui::SpritePtr, 2> imgBtnChangeSprite;
    std::array<engine::ui::SpritePtr, 2> imgBtnExchangeSprite;
    // The captions that follow the two monsters on show: which is the player's, which is offered.
    engine::ui::RectTransform* labelYours = nullptr;
    engine::ui::RectTransform* labelOffered = nullptr;

    // Whether the exchange replaces the next level: enough points and a monster in the bar.
    static bool IsDue();

    void Show(bool value) override;
    void BtnChange();
    void BtnExchange();
    void BtnNo();

    // Gives the player the monster of a trade that was tapped but not finished (the game
    // ended during its jump); also the last step of every trade. Returns whether a slot
    // took the offered monster.
    static bool CompleteStoredTrade();

protected:
    void OnUpdate() override;

private:
    static void StoreTrade(BtnChoseMonster* slot, int offered);
    void SlideOutThenGoHome();
    void DropShown(bool intoPool);
    bool busy_ = false;
    // The pairing on show, kept by the game (empty without one).
    static ExchangeOffer& Offer();
};
