/*
 * Shows the result of a lost level, special world or arena match and carries out the player's
 * choice to try again or give up. Show fills in the texts for the mode and slides the buttons in.
 * Each choice sets leaving_, slides the buttons out and ends in AfterTryAgain or AfterNo, which
 * reset the game, adjust the stored progress and move on. Trying again keeps the level number,
 * while giving up may lower it. The glove's progress is stored first and its bar then follows
 * frame by frame.
 */
#include "game/ui/s_lose.h"

#include <algorithm>

#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/modes/arena_match.h"
#include "game/services/audio_manager.h"
#include "game/services/manager_ads.h"
#include "game/ui/s_home.h"
#include "game/ui/s_win.h"

using SS = game::StaticString;
using engine::Vec2;
namespace ui = engine::ui;
using namespace result_flow;

namespace {
// The hidden and resting places of the button group; Show and both exits use the same pair, so the
// slides mirror each other.
const Vec2 kGroupOut(0.f, -420.f);
const Vec2 kGroupIn(0.f, 300.f);
}  // namespace

// With the kinds 0, 0, 1, 2 on levels 1 to 4, a loss on boss level 3 goes back 1 and a loss on
// super boss level 4 goes back 2, so both land on level 2, the normal level before the boss.
int SLose::LevelsBackAfterLoss(int kind) {
    if (kind == 0) return 0;
    return kind == 1 ? 1 : 2;
}

void SLose::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    leaving_ = false;
    SendLevelFinish("Lose");
    RemoveBuffCard();
    auto* gc = GameController::ins;
    bool arena = gc && gc->isInArena;
    // The arena uses the third picture and the other modes the first; the size test below skips
    // the change when the list is too short.
    size_t pic = arena ? 2 : 0;
    if (btnTryAgain && pic < spriteTryAgain.size()) {
        if (auto* img = dynamic_cast<ui::Image*>(btnTryAgain->targetGraphic)) img->sprite = spriteTryAgain[pic];
    }
    if (txtTitle) txtTitle->SetText(arena ? arenaTitle : levelTitle);
    if (txtNo) {
        std::string text = arena ? arenaNoText : noText;
        if (!arena && !(gc && gc->isInSpecialWorld)) {
            int level = PrefInt(SS::saveLevel);
            // Announces the step back that AfterNo will make, so both must use the same rule and
            // the same exceptions for arena and special worlds. On level 7 of kind 2 the text
            // names level 5.
            if (int back = LevelsBackAfterLoss(SHome::LevelKind(level)); back > 0) {
                text = noBackText;
                // The 7 is the length of "{level}"; a text without the placeholder is shown
                // unchanged.
                if (auto at = text.find("{level}"); at != std::string::npos) text.replace(at, 7, std::to_string(level - back));
            }
        }
        txtNo->SetText(text);
    }
    ShowTryAgainLabel(arena, gc && gc->isInSpecialWorld && !arena);
    if (txtReached) {
        std::string who = gc ? gc->reachedBy : std::string();
        std::string line = reachedText;
        if (auto at = line.find("{name}"); at != std::string::npos) line.replace(at, 6, who);
        // With no name recorded the line is emptied and hidden, so no sentence with a gap appears.
        txtReached->SetText(who.empty() ? std::string() : line);
        txtReached->node()->SetActive(!who.empty());
    }
    if (AudioManager::ins) AudioManager::ins->PlayOther("Lose", 1);
    ShowGloveDisplay(imgRewardGlovesBG, imgRewardGloves);
    if (groupBtn) {
        groupBtn->anchoredPosition = kGroupOut;
        ui::TweenAnchorPos(groupBtn, kGroupIn, 0.5f);
    }
}

// Trying again after a special world starts the main-line level, and in the arena it leaves
// the match unscored, so the button says so.
void SLose::ShowTryAgainLabel(bool arena, bool specialWorld) {
    if (!txtTryAgain) return;
    if (arena) {
        txtTryAgain->SetText(arenaTryAgainText);
        return;
    }
    if (!specialWorld) {
        txtTryAgain->SetText(tryAgainText);
        return;
    }
    // Names the stored main-line level, or 1 when there is no preference store.
    auto* p = GamePrefs();
    std::string text = backToLevelText;
    if (auto at = text.find("{level}"); at != std::string::npos)
        text.replace(at, 7, std::to_string(p ? p->GetInt(SS::saveLevel) : 1));
    txtTryAgain->SetText(text);
}

void SLose::BtnWatchVideoRetry() {
    if (leaving_) return;
    leaving_ = true;
    Click();
    // The slide and the ad both outlast this call, and the screen may be destroyed meanwhile. Each
    // callback therefore checks the weak pointer before it touches the object.
    std::weak_ptr<engine::Component> self = weak();
    auto then = [self, this] {
        if (self.expired()) return;
        if (ManagerAds::ins) ManagerAds::ins->ShowRewarded([self, this] { if (!self.expired()) AfterTryAgain(); }, "TryAgainAfterLose");
        else AfterTryAgain();
    };
    if (groupBtn) ui::TweenAnchorPos(groupBtn, kGroupOut, 0.25f)->OnComplete(then);
    else then();
}

void SLose::AfterTryAgain() {
    leaving_ = false;
    auto* gc = GameController::ins;
    if (!gc) return;
    ResetAfterResult();
    if (gc->isInArena) {
        // Passes None where AfterNo passes Lost; the return keeps the exchange points and the
        // main-line level out of an arena match.
        ArenaExit(ArenaResult::None);
        return;
    }
    gc->LoadMonsterView();
    AddPrefInt(SS::saveExchangePoint, 2);
    gc->LoadLevel();
    // The same level starts again as if play had been pressed, with a new level-start event.
    SHome* home = UIManager::ins ? UIManager::ins->home() : nullptr;
    // BtnPlay finds the same stored level as before and raises its attempt count.
    if (home) home->BtnPlay();
    else if (UIManager::ins) UIManager::ins->ShowScreen(ScreenX::SHome);
}

// SIngame::BtnBack also calls this to give up an arena match while this screen is hidden, so it
// cannot rely on Show having run just before.
void SLose::BtnNo() {
    if (leaving_) return;
    leaving_ = true;
    Click();
    // Runs only while this screen is shown; from elsewhere the glove is left as it was.
    if (node()->activeInHierarchy()) StartRoutine(IERewardGloves(-0.1f, imgRewardGloves));
    std::weak_ptr<engine::Component> self = weak();
    auto then = [self, this] {
        if (!self.expired()) AfterNo();
    };
    if (groupBtn) ui::TweenAnchorPos(groupBtn, kGroupOut, 0.25f)->OnComplete(then);
    else then();
}

void SLose::AfterNo() {
    leaving_ = false;
    auto* gc = GameController::ins;
    if (!gc) return;
    if (!gc->isInArena && !gc->isInSpecialWorld) {
        // The kind is read from the level that was lost, before the number is lowered: level 7 of
        // kind 1 becomes 6, of kind 2 becomes 5.
        int back = LevelsBackAfterLoss(SHome::LevelKind(PrefInt(SS::saveLevel)));
        if (back > 0) AddPrefInt(SS::saveLevel, -back);
    }
    ResetAfterResult();
    gc->LoadMonsterView();
    if (gc->isInArena) {
        ArenaExit(ArenaResult::Lost);
        return;
    }
    AddPrefInt(SS::saveExchangePoint, 2);
    ContinueMainLine();
}

void SLose::RewardGloves(float result, ui::Image* imgResult) { StartRoutine(IERewardGloves(result, imgResult)); }

// A result above 0 raises the progress and one below 0 lowers it; at 0, or without an image,
// nothing is animated.
engine::Routine SLose::IERewardGloves(float result, ui::Image* img) {
    int g = RewardGlove();
    // Stored before the animation starts, so a bar cut short does not lose the change. The floor
    // keeps it from going negative: 0.05 with -0.1 gives 0.
    SetGloveStatus(g, std::max(0.f, GloveStatus(g) + result));
    if (img && result > 0.f) {
        while (img->fillAmount <= GloveStatus(g) && img->fillAmount < 1.f) {
            img->SetFillAmount(img->fillAmount + 0.001f);
            co_await engine::NextFrame();
        }
    } else if (img && result < 0.f) {
        // The bar falls by 0.01 a frame until it is just below the stored value or empty. From
        // 0.35 to 0.25 that takes about ten frames, whereas the rise above, at 0.001 a frame,
        // needs about a hundred for the same distance.
        while (img->fillAmount >= GloveStatus(g) && img->fillAmount > 0.f) {
            img->SetFillAmount(img->fillAmount - 0.01f);
            co_await engine::NextFrame();
        }
    }
}
