// Keeps a floating health bar facing the way the camera looks and about the same size on screen.
#include "game/level/game_controller.h"
#include "game/ui/ui_health_bar.h"
#include "game/player/player_controller.h"

void UIHealthBar::OnStart() { initScale = node()->localScale().x; }

void UIHealthBar::LateUpdate() {
    auto* gc = GameController::ins;
    if (!gc || !gc->mainCam) return;
    engine::Vec3 p = node()->position();
    node()->LookAt(p + gc->mainCam->forward());
    engine::Node* monster = node()->parent();
    if (!monster || !gc->player) return;
    float d = glm::distance(monster->position(), gc->player->node()->position());
    node()->SetLocalScale(engine::Vec3(initScale * d * 0.05f));
}
