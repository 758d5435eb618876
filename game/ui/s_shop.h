#pragma once
// The shop: four special monsters that open as the main line advances, each claimed into the
// monster bar while it is not there already, and a level-jump field.
#include <array>
#include <string>

#include "engine/ui/sprite.h"
#include "game/ui/ui_manager.h"

namespace engine::ui {
class Button;
class Image;
class InputField;
class RectTransform;
class Text;
}  // namespace engine::ui

class SShop : public UIController {
public:
    struct Offer {
        int monster;
        int fromLevel;
    };
    static constexpr std::array<Offer, 4> kOffers{{{203, 5}, {205, 10}, {207, 20}, {208, 25}}};

    engine::ui::RectTransform* imgBGShop = nullptr;
    engine::ui::RectTransform* content = nullptr;
    engine::ui::InputField* inputLevel = nullptr;
    // The level-jump row (the field and its button): a debug tool, shown only with them on.
    engine::Node* levelJump = nullptr;
    std::array<engine::ui::Image*, 4> imgMonster{};
    std::array<engine::ui::Button*, 4> btnMonster{};
    engine::ui::SpritePtr spriteGray;
    engine::ui::SpritePtr spriteGreen;
    // An offer's state on its button: open to claim, already claimed (its monster is in the
    // bar), or still locked by the level. A claimed card keeps the open card's colour.
    std::array<engine::ui::Text*, 4> txtState{};
    std::string claimText = "Claim", claimedText = "Claimed", lockedText = "Locked";

    void Show(bool value) override;
    void BtnBack();
    void BtnSetLevel();
    void BtnMonster(int offer);
    // Refreshes the offers; true when more are open than at the last visit (which `viewed`
    // records).
    bool CheckNewShopMonster(bool viewed);
    // Whether a monster-bar button holds this monster.
    static bool CheckMonsterAvailable(int IDMonster);
};
