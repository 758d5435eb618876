/*
 * Runs the home screen: shows the current level with markers for it and the three after it, and
 * turns button presses into popups, other screens or the start of play. Progress is read from the
 * preference store through GameController whenever it is needed, so no copy of it is kept here.
 * Play, spin and the special worlds share one way out: leaving_ is set, the groups slide away, and
 * a callback clears leaving_ before it switches map and screen. Show brings the groups back
 * through AnimUIOnShow, which clears leaving_ as well.
 */
#include "game/ui/s_home.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/data_dir.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"
#include "game/services/send_event_manager.h"
#include "game/ui/s_ingame.h"

using SS = game::StaticString;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

// Null when there is no controller yet, so callers test the result before using it.
engine::PreferenceStore* Prefs() {
    auto* gc = GameController::ins;
    return gc ? gc->prefs : nullptr;
}

// Without a store every number reads as 0; the daily button, for one, then still shows, because 0
// claims is below its limit of 5.
int PrefInt(const std::string& key) {
    auto* p = Prefs();
    return p ? p->GetInt(key) : 0;
}

void Click() {
    if (AudioManager::ins) AudioManager::ins->PlayOther("Click", 1);
}

// G selects greenLvSprite, Y selects grayLvSprite, and Keep leaves the picture already on the
// marker.
enum class Marker { G, Y, Keep };

// The marker pictures for the kinds of the next four levels; Keep when the pattern is not one
// the strip knows.
std::array<Marker, 4> MarkerPattern(const std::array<int, 4>& k) {
    using M = Marker;
    // The green markers fill from the left as the script moves on. With the kinds 0, 0, 1, 2, 0,
    // 0, 1 the window is first {0,0,1,2} and gives one green; a level later it is {0,1,2,0} with
    // two, then {1,2,0,0} with three, then {2,0,0,1} with four.
    if (k[0] == 0 && k[1] == 0 && k[2] == 1 && (k[3] == 0 || k[3] == 2)) return {M::G, M::Y, M::Y, M::Y};
    if (k[0] == 0 && k[1] == 1 && (k[2] == 0 || k[2] == 2) && k[3] == 0) return {M::G, M::G, M::Y, M::Y};
    if (k[0] == 1 && k[1] == 0 && k[2] == 0 && k[3] == 1) return {M::G, M::G, M::G, M::Y};
    if (k[0] == 1 && k[1] == 2 && k[2] == 0 && k[3] == 0) return {M::G, M::G, M::G, M::Y};
    if (k[0] == 2 && k[1] == 0 && k[2] == 0 && k[3] == 1) return {M::G, M::G, M::G, M::G};
    // Windows such as {0,0,0,0}, or four times -1 when there is no controller, end here and leave
    // the strip as it was.
    return {M::Keep, M::Keep, M::Keep, M::Keep};
}

}  // namespace

// Both conditions must hold: the stored flag is still 1 and the collection is empty.
// SIngame::LeaveLevel clears the flag once this returns false, so the first play does not come
// back after that.
bool SHome::IsFirstPlay() {
    auto* gc = GameController::ins;
    return gc && PrefInt(SS::checkFirstTimePlay) == 1 && gc->CollectionIsEmpty();
}

// Returns -1 without a controller, which LevelTypeName turns into an empty name and ShowLevel
// treats as a reason to leave the label alone.
int SHome::LevelKind(int level) {
    auto* gc = GameController::ins;
    return gc ? gc->LevelKind(level) : -1;
}

std::string SHome::LevelTypeName(int kind) {
    switch (kind) {
    case 0: return "Normal";
    case 1: return "Boss";
    case 2: return "SuperBoss";
    default: return "";
    }
}

std::string SHome::LevelLabel() {
    if (IsFirstPlay()) return "0";
    return std::to_string(PrefInt(SS::saveLevel));
}

void SHome::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    auto* gc = GameController::ins;
    if (gc) {
        gc->ResetAnimTrigger();
        if (gc->player && gc->player->animator && !gc->player->clipIdle1.empty())
            gc->player->animator->Play(gc->player->clipIdle1);
    }
    ShowDailyButton();
    if (btnShopFX) btnShopFX->SetActive(shopHasNewOffer && shopHasNewOffer());
    if (btnCollectionFX) btnCollectionFX->SetActive(collectionHasReward && collectionHasReward());
    if (btnGetAllMonster) btnGetAllMonster->SetActive(UIManager::ins && UIManager::ins->debugTools);
    AnimUIOnShow();
}

bool SHome::Back() {
    if (leaving_) return true;
    engine::Scene& scene = *node()->scene();
    double now = scene.time.unscaledTime;
    // quitArmedAt_ starts at -1e9, so the first press cannot fall inside the window. With
    // quitSeconds at 2, presses at 10.0 and 11.5 quit, while presses at 10.0 and 12.5 only arm
    // again from 12.5. Unscaled time keeps the window the same length when the game's time is
    // slowed or stopped.
    if (now - quitArmedAt_ <= double(quitSeconds)) {
        engine::Application::Of(scene).Quit();
        return true;
    }
    quitArmedAt_ = now;
    if (UIManager::ins && UIManager::ins->toast && !quitHint.empty()) UIManager::ins->toast(quitHint);
    return true;
}

void SHome::ShowDailyButton() {
    if (btnDaily) btnDaily->SetActive(PrefInt(SS::saveDailyClaimed) < 5);
    if (btnDailyFX) btnDailyFX->SetActive(CanClaimDailyReward());
    engine::Node* column = btnDaily ? btnDaily->parent() : nullptr;
    if (!column) return;
    // The column's buttons in their order from the top; the shown ones take its places in turn.
    std::vector<engine::Node*> buttons;
    // Children without a Button component are left out, so they neither take a place nor move.
    for (auto& c : column->children())
        if (c->GetComponent<ui::Button>()) buttons.push_back(c.get());
    auto y = [](engine::Node* n) { return ui::RectTransform::Of(n)->anchoredPosition.y; };
    // The places are recorded before anything is moved and again only when the number of buttons
    // changes. Reading them on every call would pick up positions that an earlier call had already
    // shifted.
    if (dailyColumnPlaces_.size() != buttons.size()) {
        std::stable_sort(buttons.begin(), buttons.end(), [&](engine::Node* a, engine::Node* b) { return y(a) > y(b); });
        dailyColumnPlaces_.clear();
        for (engine::Node* b : buttons) dailyColumnPlaces_.push_back(ui::RectTransform::Of(b)->anchoredPosition);
        columnOrder_ = buttons;
    }
    // Hidden buttons use up no place. With places at 0, -150 and -300 and the first button hidden,
    // the second moves to 0 and the third to -150. Both lists have the same length, so next stays
    // in range.
    size_t next = 0;
    for (engine::Node* b : columnOrder_)
        if (b->activeSelf()) ui::RectTransform::Of(b)->anchoredPosition = dailyColumnPlaces_[next++];
}

bool SHome::CanClaimDailyReward() {
    auto* p = Prefs();
    if (!p) return false;
    auto last = game::DecodeDateTimeText(p->GetString(SS::saveTimeLastDailyClaim));
    if (!last) return true;  // an unreadable time never blocks the reward
    auto* gc = GameController::ins;
    // The controller's own clock is preferred when one is set; the system clock is the fallback.
    auto now = gc && gc->clock ? gc->clock() : std::chrono::system_clock::now();
    return game::LocalDayOfMonth(*last) != game::LocalDayOfMonth(now);
}

// Puts each group at its off-screen start before its tween begins, so the slide looks the same
// wherever the last out-animation stopped.
void SHome::AnimUIOnShow() {
    leaving_ = false;
    if (groupLeftBtn) groupLeftBtn->anchoredPosition = Vec2(-500, -640);
    if (groupRightBtn) groupRightBtn->anchoredPosition = Vec2(500, -640);
    // ShowLevel comes before the level group is placed because its result decides the x position:
    // 30 when a super boss is among the four levels, 75 otherwise.
    bool superBoss = ShowLevel(true);
    if (groupShowLevel) groupShowLevel->node()->SetActive(true);  // the arena HUD hides it
    if (groupShowLevel) groupShowLevel->anchoredPosition = Vec2(superBoss ? 30.f : 75.f, 250.f);
    if (btnPlay) btnPlay->anchoredPosition = Vec2(0, -385);
    if (groupLeftBtn) ui::TweenAnchorPos(groupLeftBtn, Vec2(360, -640), 0.5f);
    if (groupRightBtn) ui::TweenAnchorPos(groupRightBtn, Vec2(-360, -640), 0.5f);
    if (groupShowLevel) ui::TweenAnchorPosY(groupShowLevel, -150.f, 0.5f);
    if (btnPlay) {
        auto* play = btnPlay;
        // The button rises past its resting height to 435 and then settles at 385. The pointer is
        // copied into the callback, which therefore does not depend on this screen's field.
        ui::TweenAnchorPos(play, Vec2(0, 435), 0.45f)->OnComplete([play] { ui::TweenAnchorPos(play, Vec2(0, 385), 0.15f); });
    }
}

// Returns whether one of the four levels from the current one on is a super boss. SIngame::Show
// calls it as well, with useSubCam false, so that the camera is left alone once play is on.
bool SHome::ShowLevel(bool useSubCam) {
    auto* gc = GameController::ins;
    if (gc) gc->ChangeTime(true);
    int level = PrefInt(SS::saveLevel);
    std::array<int, 4> k{};
    for (int i = 0; i < 4; ++i) k[size_t(i)] = LevelKind(level + i);
    // Only the current level's kind matters for the label and the camera; a boss further along the
    // strip does not switch to the sub camera.
    if (k[0] >= 0 && k[0] <= 2) {
        if (txtCurrentLevel) txtCurrentLevel->SetText(LevelLabel());
        if ((k[0] == 1 || k[0] == 2) && useSubCam && gc) gc->UseSubCam();
    }
    auto pattern = MarkerPattern(k);
    for (size_t i = 0; i < 4; ++i) {
        if (!imgLevel[i] || pattern[i] == Marker::Keep) continue;
        imgLevel[i]->sprite = pattern[i] == Marker::G ? greenLvSprite : grayLvSprite;
    }
    // The last marker's extra picture is switched off for each kind that is not 2 and on at the
    // first that is. For {0,0,1,2} it goes off three times, then on, and the result is true.
    for (int kind : k) {
        if (kind == 2) {
            if (lastImgLevel) lastImgLevel->SetActive(true);
            return true;
        }
        if (lastImgLevel) lastImgLevel->SetActive(false);
    }
    return false;
}

// Sets leaving_ but does not clear it: that is the duty of the callback passed in, or home would
// go on ignoring play, spin and the world buttons.
void SHome::AnimUIOut(std::function<void()> then) {
    leaving_ = true;
    if (btnPlay) {
        auto* play = btnPlay;
        ui::TweenAnchorPos(play, Vec2(0, 435), 0.15f)->OnComplete([play] { ui::TweenAnchorPos(play, Vec2(0, -385), 0.45f); });
    }
    if (groupLeftBtn) ui::TweenAnchorPos(groupLeftBtn, Vec2(-500, -640), 0.5f);
    if (groupRightBtn) ui::TweenAnchorPos(groupRightBtn, Vec2(500, -640), 0.5f);
    // The callback hangs on this 0.5 second tween, while the play button needs 0.15 + 0.45 = 0.6
    // seconds, so the button is still moving when it runs. Without a level group the callback runs
    // at once.
    if (groupShowLevel) ui::TweenAnchorPosY(groupShowLevel, 250.f, 0.5f)->OnComplete(std::move(then));
    else if (then) then();
}

void SHome::BtnPlay() {
    if (leaving_) return;  // a second tap while the screen slides away
    if (UIManager::ins) UIManager::ins->ShowPopup(Popup::None);
    int level = PrefInt(SS::saveLevel);
    std::string typeName = LevelTypeName(LevelKind(level));
    Click();
    AnimUIOut([this] { StartLevelAfterSlide(); });
    auto* gc = GameController::ins;
    if (gc) gc->MarkLevelStart("Normal", typeName, level);
    if (auto* p = Prefs()) {
        // Counts attempts in a row at the same level: three starts of level 7 store 1, 2 and 3,
        // and a start of level 8 then stores 1. SLose::AfterTryAgain also comes through here, so a
        // retry counts as an attempt.
        if (p->GetInt(SS::savePreLevel) == level) {
            p->SetInt(SS::saveLevelLoop, p->GetInt(SS::saveLevelLoop) + 1);
        } else {
            p->SetInt(SS::saveLevelLoop, 1);
            p->SetInt(SS::savePreLevel, level);
        }
    }
    // Filled in after the counter is updated, so the event carries the number of the attempt now
    // starting.
    LevelStart::CustomParameters({{"game_mode", std::string("Normal")},
                                  {"level_type", typeName},
                                  {"level_loop", PrefInt(SS::saveLevelLoop)},
                                  {"level_number", level}});
    if (SendEventManager::ins) SendEventManager::ins->SendEventBuffer(LevelStart::analyticsEvent);
}

void SHome::StartLevelAfterSlide() {
    leaving_ = false;
    auto* ui = UIManager::ins;
    bool firstPlay = IsFirstPlay();
    // The first play gets the tutorial popup in place of the buff cards.
    if (firstPlay) {
        if (ui) ui->ShowPopup(Popup::PTutorial1);
    } else if (ui && ui->ingame()) {
        ui->ingame()->LoadBuff();
    }
    auto* gc = GameController::ins;
    // Normal levels and the first play start now. Other boss levels wait for
    // SIngame::StartByLevelKind, which calls IntroSpecialMap.
    if (gc && (LevelKind(PrefInt(SS::saveLevel)) == 0 || firstPlay)) gc->StartPlaying();
    // Shown last because SIngame::Show reads the controller's state, such as isChoosingBuff for
    // the decline button.
    if (ui) ui->ShowScreen(ScreenX::SIngame);
}

void SHome::BtnDaily() {
    Click();
    auto* ui = UIManager::ins;
    if (!ui) return;
    if (ui->pDaily) ui->ShowPopup(Popup::PDaily);
    else ui->ShowComingSoon();
}

void SHome::BtnSettings() {
    Click();
    if (UIManager::ins) UIManager::ins->ShowPopup(Popup::PSettings);
}

// Buttons whose screens are not built yet say so instead.
static void OpenScreen(UIController* screen, ScreenX id) {
    // The screen pointer only tells whether the screen exists; the id is what gets shown.
    auto* ui = UIManager::ins;
    if (!ui) return;
    if (screen) ui->ShowScreen(id);
    else ui->ShowComingSoon();
}

void SHome::BtnShop() {
    Click();
    if (UIManager::ins) OpenScreen(UIManager::ins->sShop, ScreenX::SShop);
}

void SHome::BtnCollection() {
    Click();
    if (UIManager::ins) OpenScreen(UIManager::ins->sCollection, ScreenX::SCollection);
}

void SHome::BtnGloves() {
    Click();
    if (UIManager::ins) OpenScreen(UIManager::ins->sGloves, ScreenX::SGloves);
}

void SHome::BtnArena() {
    Click();
    if (!UIManager::ins) return;
    UIManager::ins->ShowPopup(Popup::None);  // the home screen's hint stays with home
    UIManager::ins->ShowScreen(ScreenX::SArena);
}

void SHome::BtnSpin() {
    Click();
    auto* ui = UIManager::ins;
    if (!ui || !ui->sSpin) {
        if (ui) ui->ShowComingSoon();
        return;
    }
    if (leaving_) return;
    AnimUIOut([this] {
        leaving_ = false;
        if (GameController::ins) GameController::ins->LoadSpin();
        if (UIManager::ins) UIManager::ins->ShowScreen(ScreenX::SSpin);
    });
}

void SHome::BtnGrassMap() { EnterWorld(World::Grass); }
void SHome::BtnFireMap() { EnterWorld(World::Fire); }
void SHome::BtnWaterMap() { EnterWorld(World::Water); }

void SHome::EnterWorld(World world) {
    if (leaving_) return;
    if (UIManager::ins) UIManager::ins->ShowPopup(Popup::None);
    Click();
    AnimUIOut([this, world] {
        leaving_ = false;
        auto* gc = GameController::ins;
        auto* ui = UIManager::ins;
        if (!gc || !ui) return;
        // The map is tried only after home has slid away, so a failure has to bring the groups
        // back, and no play is started.
        if (!gc->LoadSpecialMap(world)) {
            AnimUIOnShow();  // nothing to enter: home comes back
            return;
        }
        // A boss level may have left the slots switched off (see SIngame::StartByLevelKind), and
        // ShowLevel may have chosen the sub camera, so both are set back before play starts.
        if (ui->monsterView) ui->monsterView->SetSlotsInteractable(true);
        gc->UseMainCam();
        gc->StartPlaying();
        ui->ShowScreen(ScreenX::SIngame);
    });
}

// The boss level's intro: the avatar flies past the boss, which throws, and play begins.
void SHome::IntroSpecialMap() {
    if (auto* gc = GameController::ins) gc->StartBossIntro();
}

// Every species of the catalogue in a slot of its own, each a reward as the shop gives one.
void SHome::BtnGetAllMonster() {
    auto* gc = GameController::ins;
    MonsterView* bar = UIManager::ins ? UIManager::ins->monsterView : nullptr;
    if (!gc || !bar) return;
    for (MonsterInfo* m : gc->allMonster)
        if (m) bar->RewardMonster(m);
}
