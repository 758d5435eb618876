/*
 * Switches the game to night and hides the player's hand when the evolution backdrop opens; hiding
 * the backdrop through Show brings neither back.
 */
#include "game/ui/s_evolve.h"

#include "engine/render/components.h"
#include "game/level/game_controller.h"
#include "game/player/player_controller.h"

void SEvolve::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    if (UIManager::ins) UIManager::ins->ShowPopup(Popup::None);
    auto* gc = GameController::ins;
    if (!gc) return;
    gc->ChangeTime(false);
    if (gc->player && gc->player->handRenderer) gc->player->handRenderer->node()->SetActive(false);
}
