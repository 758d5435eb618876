/*
 * Carries a won level from its report to whatever comes next, and holds the steps that the result
 * screens share. Showing the screen draws the glove at its old progress, then a routine saves the
 * new progress and lets the picture catch up, with the Next button locked until it is done. Next
 * moves the saved level on, cleans up the finished level, hands out a full glove and goes to the
 * arena exit, the exchange or home. Progress lives in the preferences and the controller's saved
 * gloves, so the order of saving and loading matters.
 */
#include "game/ui/s_win.h"
#include "game/ui/s_exchange.h"
#include "game/ui/s_ingame.h"
#include "game/ui/buff.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/modes/arena_match.h"
#include "game/ui/monster_view.h"
#include "game/player/hand_events.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"
#include "game/services/manager_ads.h"
#include "game/services/send_event_manager.h"

using SS = game::StaticString;
namespace ui = engine::ui;

namespace result_flow {

int PrefInt(const std::string& key) {
    auto* gc = GameController::ins;
    return gc && gc->prefs ? gc->prefs->GetInt(key) : 0;
}

void AddPrefInt(const std::string& key, int delta) {
    auto* gc = GameController::ins;
    if (gc && gc->prefs) gc->prefs->SetInt(key, gc->prefs->GetInt(key) + delta);
}

void Click() {
    if (AudioManager::ins) AudioManager::ins->PlayOther("Click", 1);
}

void SendLevelFinish(const std::string& result) {
    auto* gc = GameController::ins;
    if (!gc) return;
    float now = gc->node()->scene() ? float(gc->node()->scene()->time.time) : 0.f;
    LevelFinish::CustomParameters({{"game_mode", gc->gameMode},
                                   {"level_type", gc->levelType},
                                   {"level_number", gc->levelNumber},
                                   {"result", result},
                                   {"time", now - gc->timeStartLevel}});
    if (SendEventManager::ins) SendEventManager::ins->SendEventBuffer(LevelFinish::analyticsEvent);
}

// The card left on the HUD after a choice (buff1, else buff2) goes with the level.
void RemoveBuffCard() {
    SIngame* hud = UIManager::ins ? UIManager::ins->ingame() : nullptr;
    if (!hud) return;
    // Stops at the first pointer that is set, so at most one card goes. The pointer is cleared
    // even when its card is no longer alive, which keeps the HUD from holding a stale one.
    for (Buff** b : {&hud->buff1, &hud->buff2})
        if (*b) {
            if ((*b)->IsAlive()) (*b)->node()->scene()->Destroy((*b)->node());
            *b = nullptr;
            return;
        }
}

int RewardGlove() { return PrefInt(SS::saveRewardGloves); }

// A glove beyond the end of the saved list reads as 0, so one that was never saved starts empty.
float GloveStatus(int g) {
    auto* gc = GameController::ins;
    if (!gc || g < 0) return 0.f;
    auto all = gc->LoadGloves();
    return size_t(g) < all.size() ? all[size_t(g)] : 0.f;
}

void SetGloveStatus(int g, float status) {
    auto* gc = GameController::ins;
    if (gc && g >= 0) gc->SaveGloves(g, status);
}

namespace {

// Native size, scaled to fit the holder it sits in: the pictures come in different resolutions.
void FitNative(ui::Image* img) {
    img->SetNativeSize();
    auto* rt = ui::RectTransform::Of(img->node());
    engine::Node* parent = img->node()->parent();
    auto* holder = parent ? parent->GetComponent<ui::RectTransform>() : nullptr;
    // The longer side is measured against the holder's width: a 512 by 256 picture in a holder 128
    // wide is scaled by 0.25. With no holder or no size the scale stays 1.
    float w = std::max(rt->sizeDelta.x, rt->sizeDelta.y);
    float s = holder && w > 0.f ? holder->sizeDelta.x / w : 1.f;
    img->node()->SetLocalScale(engine::Vec3(s, s, 1.f));
}

}  // namespace

void ShowGloveDisplay(ui::Image* bg, ui::Image* img) {
    auto* gc = GameController::ins;
    if (!gc) return;
    int g = RewardGlove();
    ui::SpritePtr glove = g >= 0 && size_t(g) < gc->allGlovesAvatar.size() ? gc->allGlovesAvatar[size_t(g)] : nullptr;
    if (bg && g >= 0 && size_t(g) < gc->allGlovesBg.size()) {
        bg->sprite = gc->allGlovesBg[size_t(g)];
        FitNative(bg);
        // A dim copy of the glove under the fill shows the part still to earn.
        if (engine::Node* ghost = bg->node()->Find("Ghost")) {
            if (auto* gi = ghost->GetComponent<ui::Image>()) {
                gi->sprite = glove;
                // The ghost takes the background's size after FitNative has set it, so the order
                // of these steps matters.
                ui::RectTransform::Of(ghost)->sizeDelta = ui::RectTransform::Of(bg->node())->sizeDelta;
            }
        }
    }
    if (img) {
        if (glove) {
            img->sprite = glove;
            FitNative(img);
        }
        // The fill is set even when no picture was found, because IERewardGloves starts counting
        // from it.
        img->SetFillAmount(GloveStatus(g));
    }
}

void ResetAfterResult() {
    auto* gc = GameController::ins;
    if (!gc) return;
    PlayerController* p = gc->player;
    if (p && p->animator && !p->clipIdle1.empty()) p->animator->Play(p->clipIdle1);
    if (p && p->handEvents) p->handEvents->DropHeld();
    gc->ClearLevelResult();
    gc->ResetMonsterBallBoss(true);
    // A damaged preference file then costs at most this one level.
    if (gc->prefs) gc->prefs->Backup();
}

void LoadLevelAndGoHome() {
    if (GameController::ins) GameController::ins->LoadLevel();
    if (UIManager::ins) UIManager::ins->ShowScreen(ScreenX::SHome);
}

void ContinueMainLine() {
    // Being due is not enough: the controller and the exchange screen must exist too, otherwise
    // the player goes home as usual.
    if (SExchange::IsDue() && GameController::ins && UIManager::ins && UIManager::ins->sExchange) {
        GameController::ins->LoadExchangeMap();
        UIManager::ins->ShowScreen(ScreenX::SExchange);
        return;
    }
    LoadLevelAndGoHome();
}

}  // namespace result_flow

using namespace result_flow;

void SWin::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    SendLevelFinish("Win");
    const bool arena = GameController::ins && GameController::ins->isInArena;
    if (txtTitle) txtTitle->SetText(arena ? arenaTitle : levelTitle);
    if (AudioManager::ins) AudioManager::ins->PlayOther("Win", 1);
    RemoveBuffCard();
    if (btnNext) btnNext->SetInteractable(false);
    if (btnClaimGloves) btnClaimGloves->node()->SetActive(false);
    // Must come before the routine below, which adds the new progress. Drawn afterwards, the fill
    // would already stand at its goal and there would be nothing to animate.
    ShowGloveDisplay(imgRewardGlovesBG, imgRewardGloves);
    StartRoutine(IERewardGloves(0.125f, imgRewardGloves));
}

void SWin::RewardGloves(float result, ui::Image* imgResult) { StartRoutine(IERewardGloves(result, imgResult)); }

// The new status is saved first and the picture then follows it, so leaving during the animation
// does not lose the progress. A zero `result` or a null image skips the animation and unlocks Next
// at once.
engine::Routine SWin::IERewardGloves(float result, ui::Image* img) {
    int g = RewardGlove();
    SetGloveStatus(g, GloveStatus(g) + result);
    if (img && result > 0.f) {
        // The fill runs until it is just past the status. From 0.125 to 0.25 that takes 13 frames
        // and ends near 0.255.
        while (img->fillAmount <= GloveStatus(g)) {
            img->SetFillAmount(img->fillAmount + 0.01f);
            if (img->fillAmount >= 1.f) {
                // The glove is complete: it can be claimed.
                if (btnClaimGloves) {
                    auto* pic = dynamic_cast<ui::Image*>(btnClaimGloves->targetGraphic);
                    if (pic && !btnClaimGlovesSprite.empty()) pic->sprite = btnClaimGlovesSprite[0];
                }
                SetGloveStatus(g, GloveStatus(g) + 1.5f);
                if (btnClaimGloves) btnClaimGloves->node()->SetActive(true);
                break;
            }
            co_await engine::NextFrame();
        }
    } else if (img && result < 0.f) {
        while (img->fillAmount >= GloveStatus(g)) {
            img->SetFillAmount(img->fillAmount - 0.001f);
            // Ends the loop at an empty picture, which matters when the saved status is 0 or less
            // and the fill could not drop below it.
            if (img->fillAmount <= 0.f) break;
            co_await engine::NextFrame();
        }
    }
    if (btnNext) btnNext->SetInteractable(true);
}

void SWin::BtnClaimGloves() {
    Click();
    auto claim = [this] {
        int g = RewardGlove();
        // Starting from 0 or more, adding 1.5 lifts the status over the 1 that BtnNext looks for,
        // so BtnNext has to be called after this.
        SetGloveStatus(g, GloveStatus(g) + 1.5f);
        BtnNext();
    };
    if (ManagerAds::ins) ManagerAds::ins->ShowRewarded(claim, "ClaimGloves");
    else claim();
}

bool SWin::CheckAvailableMonster() {
    MonsterView* bar = UIManager::ins ? UIManager::ins->monsterView : nullptr;
    if (!bar) return false;
    // The first slot is left out, and a slot whose identifier is 0 or less counts as empty.
    for (size_t i = 1; i < bar->allBallButton.size(); ++i)
        if (bar->allBallButton[i] && bar->allBallButton[i]->slot->IDMonster > 0) return true;
    return false;
}

void SWin::BtnNext() {
    auto* gc = GameController::ins;
    if (!gc) return;
    Click();
    // Wins in the first play, a special world or the arena do not move the main line on. The test
    // has to come before ResetAfterResult, which clears the special-world flag.
    if (PrefInt(SS::checkFirstTimePlay) == 1 || gc->isInSpecialWorld || gc->isInArena) {
        if (gc->prefs) gc->prefs->SetInt(SS::checkFirstTimePlay, 0);
    } else {
        AddPrefInt(SS::saveLevel, 1);
    }
    // Runs after the level number has changed, so the backup it makes already contains the new
    // level.
    ResetAfterResult();
    gc->LoadMonsterView();
    // Starting from an empty glove, eight wins at 0.125 each reach the 1 needed here.
    if (GloveStatus(RewardGlove()) >= 1.f) gc->ChooseRewardGloves();
    // The arena has its own way out, so its wins earn no exchange point and do not load the
    // main-line level here.
    if (gc->isInArena) {
        ArenaExit(ArenaResult::Won);
        return;
    }
    // The point is counted before ContinueMainLine asks whether the exchange is due.
    AddPrefInt(SS::saveExchangePoint, 1);
    ContinueMainLine();
}
