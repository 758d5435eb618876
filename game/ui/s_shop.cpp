/*
 * Offers the special monsters and lets a level be typed in and loaded. Opening the shop slides its
 * panel in and recounts the offers from two sources: the monster bar says what is claimed, the
 * saved level what is reached. A claim hands the monster to the bar and runs the same count again,
 * so the cards follow the bar and keep no state of their own.
 */
#include "game/ui/s_shop.h"

#include <charconv>

#include "engine/anim/animator.h"
#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/player/hand_events.h"
#include "game/player/player_controller.h"

using SS = game::StaticString;
using engine::Vec2;
namespace ui = engine::ui;

bool SShop::CheckMonsterAvailable(int IDMonster) {
    MonsterView* bar = UIManager::ins ? UIManager::ins->monsterView : nullptr;
    if (!bar) return false;
    for (BtnChoseMonster* b : bar->allBallButton)
        if (b && b->slot->IDMonster == IDMonster) return true;
    return false;
}

// At saved level 12 with nothing claimed, offers 203 and 205 are open, so `open` is 2. Against a
// stored 1 the answer is true, and `viewed` then stores 2.
bool SShop::CheckNewShopMonster(bool viewed) {
    auto* p = GamePrefs();
    int level = p ? p->GetInt(SS::saveLevel) : 0;
    int open = 0;
    for (size_t i = 0; i < kOffers.size(); ++i) {
        bool claimed = CheckMonsterAvailable(kOffers[i].monster);
        bool reached = level >= kOffers[i].fromLevel;
        bool isOpen = !claimed && reached;
        if (imgMonster[i]) imgMonster[i]->sprite = isOpen || claimed ? spriteGreen : spriteGray;
        if (btnMonster[i]) btnMonster[i]->interactable = isOpen;
        // Claimed wins over the level: a monster already in the bar reads as claimed even when its
        // level is not reached.
        if (txtState[i]) txtState[i]->SetText(claimed ? claimedText : reached ? claimText : lockedText);
        open += isOpen;
    }
    int seen = p ? p->GetInt(SS::saveNewShopMonster) : 0;
    if (seen >= open || !viewed) return seen < open;
    if (p) p->SetInt(SS::saveNewShopMonster, open);
    return true;
}

void SShop::BtnMonster(int offer) {
    if (offer < 0 || size_t(offer) >= kOffers.size()) return;
    PlayUiSound("Buy");
    auto* gc = GameController::ins;
    MonsterView* bar = UIManager::ins ? UIManager::ins->monsterView : nullptr;
    if (gc && bar) bar->RewardMonster(gc->FindMonster(kOffers[size_t(offer)].monster));
    // Once the monster is in the bar, this recount disables its button, which stops a second
    // claim. Passing false leaves the stored count alone.
    CheckNewShopMonster(false);
}

void SShop::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    if (content) content->anchoredPosition = Vec2(0.f);
    if (levelJump) levelJump->SetActive(UIManager::ins && UIManager::ins->debugTools);
    // Each visit starts with an empty field: what is typed is the whole level number.
    if (inputLevel) inputLevel->SetTextWithoutNotify("");
    if (auto* panel = imgBGShop) {
        panel->anchoredPosition = Vec2(0, -2000);
        ui::TweenAnchorPos(panel, Vec2(0, 100), 0.4f)->OnComplete([panel] { ui::TweenAnchorPos(panel, Vec2(0, 0), 0.15f); });
    }
    CheckNewShopMonster(true);
}

void SShop::BtnBack() {
    PlayUiSound("Click");
    auto home = [] {
        if (UIManager::ins) UIManager::ins->ShowScreen(ScreenX::SHome);
    };
    // The slide's end is what normally leads home, so without a panel it has to be called
    // directly.
    auto* panel = imgBGShop;
    if (!panel) {
        home();
        return;
    }
    ui::TweenAnchorPos(panel, Vec2(0, 100), 0.15f)->OnComplete([panel, home] { ui::TweenAnchorPos(panel, Vec2(0, -2000), 0.4f)->OnComplete(home); });
}

void SShop::BtnSetLevel() {
    PlayUiSound("Click");
    auto* gc = GameController::ins;
    if (!gc || !inputLevel) return;
    const std::string& text = inputLevel->text();
    int L = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), L);
    // The parse must use up the whole text, so "12a" is refused, as are an empty field and numbers
    // outside 1 to 465. Nothing has been changed at this point.
    if (ec != std::errc() || end != text.data() + text.size() || L < 1 || L > 465) return;
    int kind = gc->LevelKind(L);
    // The saved level can lie below the typed one: 10 is stored as 10 for kind 0, as 9 for kind 1
    // and as 8 for other kinds.
    int level = kind == 0 ? L : kind == 1 ? L - 1 : L - 2;
    if (gc->prefs) gc->prefs->SetInt(SS::saveLevel, level);

    // From here to ResetMonsterBallBoss the steps match result_flow::ResetAfterResult, which also
    // backs up the preferences.
    if (PlayerController* p = gc->player) {
        if (p->animator && !p->clipIdle1.empty()) p->animator->Play(p->clipIdle1);
        if (p->handEvents) p->handEvents->DropHeld();
    }
    gc->ClearLevelResult();
    gc->ResetMonsterBallBoss(true);
    gc->LoadMonsterView();
    gc->LoadLevel();
    if (UIManager::ins) UIManager::ins->ShowScreen(ScreenX::SHome);
}
