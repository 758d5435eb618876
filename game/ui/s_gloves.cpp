/*
 * Builds the glove grid anew each time the screen opens and draws each item from two stored
 * values, the glove's status and the equipped index. A status below 1 is locked, from 1 to under 2
 * is earned but not taken, and from 2 on is owned. BtnEquip finds the glove worn before by using
 * its index in glovesItemsSpawned, so the list must keep the order of the gloves.
 */
#include "game/ui/s_gloves.h"

#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/player/player_controller.h"

using SS = game::StaticString;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

// Without a controller or a store the answer is 0, so the first glove counts as the equipped one.
int Equipped() {
    auto* gc = GameController::ins;
    return gc && gc->prefs ? gc->prefs->GetInt(SS::saveUsingGloves) : 0;
}

// The list is loaded again on each call, so a status saved a moment ago is seen. An index outside
// the list reads as 0, which means locked.
float Status(int id) {
    auto* gc = GameController::ins;
    if (!gc) return 0.f;
    auto all = gc->LoadGloves();
    return id >= 0 && size_t(id) < all.size() ? all[size_t(id)] : 0.f;
}

}  // namespace

// ---- one glove --------------------------------------------------------------------------

void GlovesItem::Look(int sprite, const char* text, bool interactable, bool white) {
    if (btnEquip) {
        if (auto* img = btnEquip->node()->GetComponent<ui::Image>()) img->sprite = btnEquipSprite[size_t(sprite)];
        btnEquip->interactable = interactable;
    }
    if (btnEquipText) btnEquipText->SetText(text);
    if (thisAvatar) thisAvatar->color = white ? engine::Color(1, 1, 1, 1) : engine::Color(0, 0, 0, 1);
}

void GlovesItem::LookLocked() { Look(0, "USE", false, false); }
void GlovesItem::LookOwned() { Look(1, "USE", true, true); }
void GlovesItem::LookEquipped() { Look(3, "USED", true, true); }

void GlovesItem::OnSpawn(int _ID) {
    ID = _ID;
    auto* gc = GameController::ins;
    if (thisAvatar && gc && size_t(ID) < gc->allGlovesAvatar.size()) thisAvatar->sprite = gc->allGlovesAvatar[size_t(ID)];
    float s = Status(ID);
    // Taking an earned glove adds 1.2, which carries any status from 1 up past 2: 1.0 is saved as
    // 2.2 and 1.5 as 2.7. The next showing finds it owned.
    if (s >= 2.f) {
        LookOwned();
    } else if (s >= 1.f) {
        // Earned and not yet taken: showing it takes it.
        if (gc) gc->SaveGloves(ID, s + 1.2f);
        LookOwned();
    } else {
        LookLocked();
    }
    // Tested last so that it overrides the look chosen from the status.
    if (ID == Equipped()) LookEquipped();
}

void GlovesItem::BtnEquip() {
    PlayUiSound("Click");
    auto* gc = GameController::ins;
    if (!gc) return;
    float s = Status(ID);
    if (s >= 1.f && s < 2.f) {
        gc->SaveGloves(ID, s + 1.2f);
        // The second call reads the raised status, now at least 2.2, so it passes this branch and
        // equips the glove.
        BtnEquip();
        return;
    }
    if (s < 1.f) return;  // a locked glove's button is not interactable; a stray call does nothing
    auto* screen = UIManager::ins ? dynamic_cast<SGloves*>(UIManager::ins->sGloves) : nullptr;
    // The old glove's look is reset before the new one is set. If the player taps the glove
    // already worn, both are the same item and it still ends as "USED".
    int before = Equipped();
    if (screen && before >= 0 && size_t(before) < screen->glovesItemsSpawned.size())
        if (GlovesItem* old = screen->glovesItemsSpawned[size_t(before)]) old->LookOwned();
    LookEquipped();
    // Stored before Setup runs, so the choice is already in place when the new hand is made.
    if (gc->prefs) gc->prefs->SetInt(SS::saveUsingGloves, ID);
    // Setup makes the new hand and takes the old one away.
    if (gc->player) gc->player->Setup();
}

// ---- the screen -------------------------------------------------------------------------

void SGloves::ClearItems() {
    for (GlovesItem* item : glovesItemsSpawned)
        if (item && item->IsAlive()) node()->scene()->Destroy(item->node());
    glovesItemsSpawned.clear();
}

void SGloves::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    ClearItems();
    auto* gc = GameController::ins;
    int count = gc ? int(gc->allGlovesAvatar.size()) : 0;
    if (imgBGGloves) imgBGGloves->anchoredPosition = Vec2(0, -2000);
    if (glovesContent && glovesItemPrefabs) {
        for (int i = 0; i < count; ++i) {
            engine::Node* n = node()->scene()->Instantiate(glovesItemPrefabs, glovesContent->node());
            auto* item = n ? n->GetComponent<GlovesItem>() : nullptr;
            if (!item) continue;
            item->OnSpawn(i);
            glovesItemsSpawned.push_back(item);
            if (auto* rt = ui::RectTransform::Of(n)) {
                // Glove 4 falls in column 1 of row 1, at x = 225 + 124 = 349 and y = -345 - 175 =
                // -520.
                int c = i % 3, w = i / 3;
                rt->anchoredPosition = Vec2(225.f * float(c) + 124.f, -345.f * float(w) - 175.f);
            }
        }
        glovesContent->sizeDelta.y = 345.f * float(count / 3) + 125.f;
    }
    // The panel rises 100 past its resting place and settles back in 0.15 s.
    if (auto* panel = imgBGGloves)
        ui::TweenAnchorPos(panel, Vec2(0, 100), 0.4f)->OnComplete([panel] { ui::TweenAnchorPos(panel, Vec2(0, 0), 0.15f); });
}

void SGloves::BtnBack() {
    PlayUiSound("Click");
    // Home is shown before the items are destroyed, so the grid does not empty while this screen
    // is still up.
    auto leave = [this] {
        if (UIManager::ins) UIManager::ins->ShowScreen(ScreenX::SHome);
        ClearItems();
    };
    auto* panel = imgBGGloves;
    if (!panel) {
        leave();
        return;
    }
    // The slide out takes 0.55 s and leave uses this screen directly, so the weak reference is
    // tested before leave is called.
    std::weak_ptr<engine::Component> self = weak();
    ui::TweenAnchorPos(panel, Vec2(0, 100), 0.15f)->OnComplete([panel, self, leave] {
        ui::TweenAnchorPos(panel, Vec2(0, -2000), 0.4f)->OnComplete([self, leave] {
            if (!self.expired()) leave();
        });
    });
}
