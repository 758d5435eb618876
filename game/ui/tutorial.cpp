/*
 * Decides when a tutorial hint may appear, which words it carries and where its arrow points.
 * AfterCatch, AfterChoose and PlayerMonsterHurt each check the state of the fight, fill in the
 * hint and finish in ShowHint, which asks Runs and the current screen before handing over to
 * UIManager. The text or target has to be in place before that call, because showing a hint places
 * its arrow at once.
 */
#include "game/ui/tutorial.h"

#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/ui/popups.h"
#include "game/ui/ui_manager.h"

using SS = game::StaticString;

namespace {

// Gives null without a manager or for a popup that is no hint. The callers feed the result to
// dynamic_cast, which keeps null as null, so one check after the cast covers both cases.
UIController* HintView(Popup p) {
    auto* ui = UIManager::ins;
    if (!ui) return nullptr;
    switch (p) {
        case Popup::PTutorial1: return ui->pTutorial1;
        case Popup::PTutorial2: return ui->pTutorial2;
        case Popup::PTutorial3: return ui->pTutorial3;
        case Popup::PTutorial4: return ui->pTutorial4;
        case Popup::PTutorial5: return ui->pTutorial5;
        default: return nullptr;
    }
}

void SetText(TutorialHint* hint, const std::string& text) {
    if (hint && hint->label && !text.empty()) hint->label->SetText(text);
}

// The hand holds a ball ready to throw: the chosen slot's monster is not out on the map.
bool MonsterInHand(GameController& gc) {
    TeamSlot* slot = gc.currentBtnChoseMonster;
    return gc.chosenMonster > 0 && gc.listBallSpawned.empty() && slot && !slot->isSpawnedObj;
}

}  // namespace

namespace tutorial {

bool Runs() {
    auto* gc = GameController::ins;
    return gc && gc->prefs && gc->prefs->GetInt(SS::checkFirstTimePlay) == 1 && gc->tutorialLevel > 0 && !gc->isInSpecialWorld &&
           !gc->isInArena && !gc->isExchangeMap && !gc->isSpin;
}

bool IsHint(Popup p) { return ScreenOf(p) != ScreenX::None; }

ScreenX ScreenOf(Popup p) {
    switch (p) {
        case Popup::PTutorial5: return ScreenX::SHome;
        case Popup::PTutorial1:
        case Popup::PTutorial2:
        case Popup::PTutorial3:
        case Popup::PTutorial4: return ScreenX::SIngame;
        default: return ScreenX::None;
    }
}

bool ShowHint(Popup p) {
    auto* ui = UIManager::ins;
    if (!ui || !Runs() || ui->currentScreen != ScreenOf(p)) return false;
    ui->ShowPopup(p);
    return true;
}

bool AfterCatch() {
    auto* gc = GameController::ins;
    if (!gc || !Runs() || gc->listEnemyMonster.empty() || !MonsterInHand(*gc)) return false;
    auto* hint = dynamic_cast<PTutorial3*>(HintView(Popup::PTutorial3));
    if (hint) SetText(hint, hint->caughtText);
    return ShowHint(Popup::PTutorial3);
}

void AfterChoose() {
    auto* gc = GameController::ins;
    auto* hint = dynamic_cast<PTutorial3*>(HintView(Popup::PTutorial3));
    if (!gc || gc->listEnemyMonster.empty()) return;
    // Zero fits neither case, as MonsterInHand wants more than zero, so a chosenMonster of 0 shows
    // no hint.
    if (gc->chosenMonster < 0) {
        if (hint) SetText(hint, hint->catchText);
    } else if (MonsterInHand(*gc)) {
        if (hint) SetText(hint, hint->throwText);
    } else {
        return;  // nothing in the hand to use yet
    }
    ShowHint(Popup::PTutorial3);
}

void PlayerMonsterHurt(MonsterInfo* hurt) {
    auto* gc = GameController::ins;
    auto* hint = dynamic_cast<PTutorial4*>(HintView(Popup::PTutorial4));
    if (!gc || !hint || !hurt || !Runs() || hint->shownOnTutorial == gc->tutorialLevel) return;
    auto* pm = hurt->node()->GetComponent<PlayerMonster>();
    TeamSlot* slot = pm ? pm->btnControllThisMonster : nullptr;
    // UIManager::ins needs no check here: a hint was found above, and HintView finds one only
    // through it.
    BtnChoseMonster* entry = slot && UIManager::ins->monsterView ? UIManager::ins->monsterView->EntryOf(slot) : nullptr;
    if (!slot || slot->IsDead() || !entry) return;
    hint->target = entry->Rect();
    // Remembered only once the hint is up, so a hurt while another screen shows does not use up
    // this level's one hint.
    if (ShowHint(Popup::PTutorial4)) hint->shownOnTutorial = gc->tutorialLevel;
}

}  // namespace tutorial

void TutorialHint::Show(bool value) {
    UIController::Show(value);
    if (value) FollowTarget();
}

void TutorialHint::FollowTarget() {
    if (!pointer || !target || !target->IsAlive() || !target->node()->activeInHierarchy()) return;
    // The arrow's tip rests just above the target's top edge, in the middle.
    engine::ui::Rect r = target->ScreenRect();
    auto* parent = engine::ui::RectTransform::Of(pointer->node()->parent());
    engine::Vec2 top = parent->ScreenToLocal(engine::Vec2(r.center().x, r.max().y));
    // The offset turns a position measured from the parent's centre into one measured from the
    // anchor. In a parent 600 high with anchorMin.y at 1 it is 300, so a target top at local 200
    // becomes -100, and half the pointer's height plus the gap lifts it from there.
    engine::Vec2 anchorOffset = parent->rect().size() * (pointer->anchorMin - engine::Vec2(0.5f));
    pointer->anchoredPosition = top - anchorOffset + engine::Vec2(0.f, pointer->sizeDelta.y * 0.5f + pointerGap);
}
