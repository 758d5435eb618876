#pragma once
// The spin wheel: a prize machine full of loose capsule balls. A ticket (or a free spin after
// the rewarded gate) shakes the balls, one comes out, bursts, and pays a random prize: a
// monster, a bar slot, a ticket back, an evolution or a rare monster.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/template.h"
#include "engine/routine/routine.h"
#include "engine/ui/sprite.h"
#include "game/ui/ui_manager.h"

namespace engine::ui {
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

class SSpin : public UIController {
public:
    std::array<engine::ui::SpritePtr, 2> rewardSprite;  // [0] a slot, [1] a ticket
    engine::ui::Text* txtTicket = nullptr;
    engine::Node* rewardPanel = nullptr;
    engine::ui::Image* rewardImg = nullptr;
    engine::ui::Text* rewardText = nullptr;
    engine::ui::RectTransform* btnSpin = nullptr;
    engine::ui::RectTransform* btnSpinAds = nullptr;
    engine::ui::RectTransform* btnBack = nullptr;
    bool spinning = false;

    // What a draw d in [0, 100) pays, for a catalogue of n entries.
    enum class Prize { CommonMonster, Slot, Ticket, Evolution, RareMonster };
    static Prize PrizeOf(int d);

    void Show(bool value) override;
    void BtnSpin();
    void BtnSpinAds();
    void BtnBack();
    void ClosePanel();
    // Back closes the prize panel first, as its OK does.
    bool Back() override;
    bool RewardEvolveMonster();
    engine::Routine IESpinIdle();
    engine::Routine IEAddForce();

    // A spin's outcome, drawn when the spin is paid for: the prize-table draw and, for the
    // monster prizes, the catalogue entry.
    struct Draw {
        int d = 0;
        int monster = -1;
    };
    // The prize drawn and stored by a spin that was paid for but not paid out, if any.
    static std::optional<Draw> OwedPrize();
    // On start: pays a prize a spin owes from before a quit; returns its prize text, or
    // empty when nothing was owed.
    std::string PayPrizeOwedFromLastRun();

private:
    void PushBalls(float strength);
    void ShowTickets();
    Draw DrawPrize();
    static void StorePrize(const Draw& d);
    // Gives the owed prize, sets the prize text and picture, and clears the debt.
    bool PayOwedPrize();
    engine::Node* prizeBall_ = nullptr;
};
