/*
 * Shows which daily prizes are taken, gives the next one and records the claim. The saved count of
 * claims drives it all: it colours the tiles, picks the prize and stops the claims after the last
 * day. Whether today is still open is asked of the home screen. A claim changes the monster bar
 * and opens the prize panel; closing that panel is what lays the bar out again and recolours the
 * tiles.
 */
#include "game/ui/p_daily_reward.h"

#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/data_dir.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/ui/s_home.h"

using SS = game::StaticString;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

// The count is also the zero-based index of the next prize: 2 means two days are taken and the
// third is next.
int Claimed() {
    auto* p = GamePrefs();
    return p ? p->GetInt(SS::saveDailyClaimed) : 0;
}

// Without a home screen to ask, nothing can be claimed.
bool CanClaim() {
    auto* home = UIManager::ins ? dynamic_cast<SHome*>(UIManager::ins->sHome) : nullptr;
    return home && home->CanClaimDailyReward();
}

MonsterView* Bar() { return UIManager::ins ? UIManager::ins->monsterView : nullptr; }

MonsterInfo* Species(int id) { return GameController::ins ? GameController::ins->FindMonster(id) : nullptr; }

}  // namespace

void PDailyReward::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    if (panelReward) panelReward->SetActive(false);
    LoadClaimed();
    if (!imgBG) return;
    auto* panel = imgBG;
    panel->anchoredPosition = Vec2(0, 1250);
    // The panel drops from above to 100 units below its resting place, then settles back to 0.
    ui::TweenAnchorPos(panel, Vec2(0, -100), 0.3f)->OnComplete([panel] { ui::TweenAnchorPos(panel, Vec2(0, 0), 0.15f); });
}

void PDailyReward::LoadClaimed() {
    int c = Claimed();
    // With 2 claimed and today open, tiles 0 to 2 are green but only 0 and 1 carry a check; once
    // today is spent, tile 2 turns blue until the next claim is due.
    int green = CanClaim() ? c + 1 : c;
    for (size_t i = 0; i < allDay.size(); ++i)
        if (allDay[i]) allDay[i]->sprite = int(i) < green ? spriteGreen : spriteBlue;
    for (size_t i = 0; i < allCheck.size(); ++i)
        if (allCheck[i]) allCheck[i]->SetActive(int(i) < c);
    RefreshClaimButton();
}

// The claim button looks pressable only on a day with something to claim (the day can turn
// while the popup is open). A tap on a spent day still clicks, and gives nothing.
void PDailyReward::RefreshClaimButton() {
    if (!btnClaim) return;
    bool due = CanClaim() && Claimed() < kDays;
    btnClaim->normalColor = due ? engine::Color(1.f, 1.f, 1.f, 1.f) : btnClaim->disabledColor;
    btnClaim->RefreshLook();
}

// The count passed in is the one before this claim, so 0 gives the first day's prize. Each branch
// sets its own text and picture, and the last line then fits the picture's visibility to the
// result.
void PDailyReward::GiveReward(int claimed) {
    MonsterView* bar = Bar();
    auto* gc = GameController::ins;
    auto monster = [&](int id) {
        MonsterInfo* info = Species(id);
        if (bar) bar->RewardMonster(info);
        if (rewardText) rewardText->SetText("+1 Monster");
        if (rewardImg) rewardImg->sprite = info ? info->avatar[1] : nullptr;
    };
    auto slots = [&](int n) {
        for (int i = 0; i < n && bar; ++i) bar->AddEmptyButtonNotScroll();
        if (gc) gc->SaveMonsterView();
        if (rewardText) rewardText->SetText(n == 1 ? "+1 Monster Slot" : "+" + std::to_string(n) + " Monster Slot");
        if (rewardImg) rewardImg->sprite = slotPrizeSprite;
    };
    switch (claimed) {
        case 0: monster(102); break;
        case 1: slots(1); break;
        // Tries to evolve each monster slot, skipping entry 0, the slot-reward button. The last
        // evolved species supplies the picture. When nothing on the bar could evolve, a monster is
        // given instead, so the day is not empty.
        case 2: {
            MonsterInfo* last = nullptr;
            if (bar)
                for (size_t i = 1; i < bar->allBallButton.size(); ++i)
                    if (MonsterInfo* evolved = bar->EvolveSlot(bar->allBallButton[i])) last = evolved;
            if (!last) {
                monster(107);
                break;
            }
            if (rewardText) rewardText->SetText("Evolve Monster");
            if (rewardImg) rewardImg->sprite = last->avatar[1];
            break;
        }
        case 3: slots(2); break;
        case 4: monster(120); break;
        default: break;
    }
    // An image without a sprite would still draw as a plain rectangle, so it is made transparent.
    if (rewardImg) rewardImg->color.a = rewardImg->sprite ? 1.f : 0.f;
}

void PDailyReward::BtnClaim() {
    PlayUiSound("Click");
    int c = Claimed();
    if (!CanClaim() || c >= kDays) return;
    GiveReward(c);
    if (auto* p = GamePrefs()) {
        p->SetInt(SS::saveDailyClaimed, c + 1);
        auto* gc = GameController::ins;
        // The controller's clock, when set, replaces the system time, so the stored claim time
        // follows the game's own idea of now.
        auto now = gc && gc->clock ? gc->clock() : std::chrono::system_clock::now();
        p->SetString(SS::saveTimeLastDailyClaim, game::EncodeDateTimeText(now));
    }
    PlayUiSound("Win");
    if (panelReward) panelReward->SetActive(true);
}

void PDailyReward::ClosePanel() {
    // The prize slots were added without scrolling or sorting, so the bar is put in order here,
    // once the player has seen the prize.
    if (MonsterView* bar = Bar()) bar->SortBtn();
    if (panelReward) panelReward->SetActive(false);
    LoadClaimed();
}

void PDailyReward::BtnQuit() {
    PlayUiSound("Click");
    // Captures nothing and looks the manager up again, because it normally runs only after both
    // tweens have finished.
    auto close = [] {
        auto* ui = UIManager::ins;
        if (!ui) return;
        if (auto* home = dynamic_cast<SHome*>(ui->sHome)) home->ShowDailyButton();
        ui->ShowPopup(Popup::None);
    };
    if (!imgBG) {
        close();
        return;
    }
    auto* panel = imgBG;
    // The entrance in reverse: a short dip, then up and out. The popup is closed at the end, so
    // the slide stays visible.
    ui::TweenAnchorPos(panel, Vec2(0, -100), 0.15f)->OnComplete([panel, close] {
        ui::TweenAnchorPos(panel, Vec2(0, 1250), 0.3f)->OnComplete(close);
    });
}

// While the prize panel is open, back closes only that panel and the popup stays; the next press
// reaches the base class.
bool PDailyReward::Back() {
    if (panelReward && panelReward->activeSelf()) {
        ClosePanel();
        return true;
    }
    return UIController::Back();
}
