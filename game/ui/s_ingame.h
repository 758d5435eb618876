#pragma once
#include <vector>

#include "engine/routine/routine.h"

// The in-game HUD: the back button, the crosshair, the decline and skip buttons, and the
// level group of the home screen while a level is played. Buff cards come later.
#include "game/ui/ui_manager.h"

namespace engine::ui {
class Button;
class Image;
class RectTransform;
}  // namespace engine::ui
class FixedTouchField;
class Buff;
class DangerWarning;

class SIngame : public UIController {
public:
    FixedTouchField* touchField = nullptr;
    engine::ui::Button* btnBack = nullptr;
    Buff* buffPrefabs = nullptr;  // the card's prototype; cards are made from its template
    Buff* buff1 = nullptr;
    Buff* buff2 = nullptr;
    engine::ui::Image* crossHair = nullptr;
    engine::Node* btnNo = nullptr;
    engine::ui::RectTransform* showBuffPos = nullptr;
    engine::ui::Button* btnSkip = nullptr;
    DangerWarning* dangerWarning = nullptr;  // the red edge of a wild monster about to strike

    // What the game tells of the HUD: input on or off, the crosshair shown or not.
    void HudInput(bool on);
    void ShowCrossHair(bool on);
    void Show(bool value) override;
    // Offers the two buff cards (without a card template the level starts by its kind at once).
    void LoadBuff();
    // Two different buff IDs, each drawn from 0 to 4.
    std::vector<int> ChooseBuff();
    void BtnNo();
    void BtnSkipLevel();
    void BtnBack();
    // In the arena: the intro, ten seconds, then the battle starts.
    engine::Routine IEArenaCountdown();

private:
    void StartByLevelKind();
    Buff* MakeCard(engine::Vec2 from, engine::Vec2 to);
    void DestroyCards();
    void LeaveLevel();
};
