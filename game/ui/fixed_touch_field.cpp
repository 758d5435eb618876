#include "game/ui/fixed_touch_field.h"

#include "game/monsters/monster_util.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/platform/screen.h"
#include "engine/tween/tween.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/player/player_controller.h"
#include "game/ui/tutorial.h"
#include "game/ui/ui_manager.h"

namespace {

engine::Animator* HandAnimator() {
    auto* gc = GameController::ins;
    return gc && gc->player ? gc->player->animator : nullptr;
}

void Fire(const char* trigger) {
    if (auto* a = HandAnimator()) a->SetTrigger(trigger);
}

bool InState(const std::string& state) {
    auto* a = HandAnimator();
    return a && !state.empty() && a->IsName(state);
}

}  // namespace

void FixedTouchField::OnAwake() { BecomeCurrent(); }

void FixedTouchField::OnPointerDown(engine::ui::PointerEventData& e) {
    downAt_[e.pointerId] = node()->scene()->time.time;
    if (!Pressed) {
        Pressed = true;
        pressedTime = 0.f;
        PointerId = e.pointerId;
        PointerOld = e.position;
    }
    auto* gc = GameController::ins;
    // A new press closes the hint that asked for it (a press still held from before does not).
    // A hint to throw stays, with the fight waiting, until the throw itself.
    if (auto* ui = UIManager::ins)
        if (ui->IsPopup(Popup::PTutorial2) || (ui->IsPopup(Popup::PTutorial3) && gc && gc->chosenMonster < 0)) ui->ShowPopup(Popup::None);
    if (!gc || !gc->player || gc->chosenMonster >= 0 || !InState(gc->player->clipHoldMons)) return;
    // Boss levels of the main line never start the catch gesture.
    int kind = gc->LevelKind();
    if ((kind != 1 && kind != 2) || gc->isInSpecialWorld) {
        gc->ResetAnimTrigger();
        Fire("StartCatching");
    }
}

void FixedTouchField::OnPointerUp(engine::ui::PointerEventData& e) {
    double now = node()->scene()->time.time;
    auto it = downAt_.find(e.pointerId);
    float held = it != downAt_.end() ? float(now - it->second) : pressedTime;
    if (it != downAt_.end()) downAt_.erase(it);
    if (e.pointerId == PointerId) Pressed = false;
    auto* gc = GameController::ins;
    if (!gc || !gc->player) return;
    // A tap never catches.
    if (held < 0.25f) {
        Fire("Catching");
        Fire("CatchCancel");
    }
    if (gc->chosenMonster < 0) {
        if (InState(gc->player->clipCatch2) && !gc->isCatching) {
            Fire("Catching");
            Fire("CatchCancel");
        }
    } else if (InState(gc->player->clipHoldMons)) {
        Fire("ThrowMons");
        // The throw the hint asked for is done.
        if (auto* ui = UIManager::ins; ui && ui->IsPopup(Popup::PTutorial3)) ui->ShowPopup(Popup::None);
    }
}

// Where the followed pointer is now; where it was when it is gone (no drag).
engine::Vec2 FixedTouchField::PointerPosition() const {
    engine::Vec2 p = PointerOld;
    engine::ui::EventSystem::Of(*node()->scene()).GetPointerPosition(PointerId, p);
    return p;
}

void FixedTouchField::OnUpdate() {
    if (!Pressed) {
        TouchDist = engine::Vec2(0.f);
        return;
    }
    if (auto* ui = UIManager::ins) {
        if (ui->IsPopup(Popup::PTutorial1)) {
            ui->ShowPopup(Popup::None);
            StartRoutine(IETutorial());
        }
    }
    pressedTime += node()->scene()->time.deltaTime;
    engine::Vec2 p = PointerPosition();
    // In window points, not drawable pixels: a finger's drag turns the view as far on a phone's
    // dense screen as on a desktop window.
    TouchDist = (p - PointerOld) / std::max(1.f, engine::Screen::Of(*node()->scene()).dpiScale);
    PointerOld = p;
}

// The first tutorial step: a moment of free aiming, then the view settles on the first wild
// monster and the next hint shows.
engine::Routine FixedTouchField::IETutorial() {
    co_await engine::WaitSeconds(2.f);
    tutorial::ShowHint(Popup::PTutorial2);
    Pressed = false;
    Fire("Catching");
    Fire("CatchCancel");
    auto* gc = GameController::ins;
    if (!gc) co_return;
    gc->StopPlaying();
    PlayerController* pc = gc->player;
    if (!pc || !pc->transMainCam || gc->listEnemyMonster.empty()) co_return;
    // The avatar turns to the monster and the camera tilts to it, so a later drag goes on
    // from this view.
    engine::Node* cam = pc->transMainCam;
    // The view settles on the middle of the monster's body (its origin raised by 0.5 passes over
    // a small species, and with play stopped the player could not aim the lesson's beam at all).
    engine::Vec3 target = monster_util::MeshCenter(gc->listEnemyMonster.front()->node());
    engine::Vec3 to = target - cam->position();
    engine::Vec3 flat(to.x, 0.f, to.z);
    if (glm::length(to) < 1e-4f || glm::length(flat) < 1e-4f) co_return;
    float elevation = glm::degrees(std::asin(std::clamp(glm::normalize(to).y, -1.f, 1.f)));
    pc->verticalRotation = std::clamp(elevation, -60.f, 85.f);
    float pitch = pc->invertLook ? pc->verticalRotation : -pc->verticalRotation;
    auto& tw = node()->scene()->tweens();
    tw.RotateQuat(pc->node(), engine::LookRotation(glm::normalize(flat)), 0.5f);
    tw.LocalRotate(cam, engine::Vec3(pitch, 0.f, 0.f), 0.5f);
}
