/*
 * Deals a buff card, animates the player's pick and turns it into the start of the fight. OnSpawn
 * fixes the ID and, for buff 4, picks the monster that Settle later hands to the game controller.
 * ChooseThisBuff passes the rewarded-ad gate when there is one, slides the other card away and
 * moves this one to its badge place. When that move ends, PinToBadgePlace runs and then Settle,
 * which saves the choice and branches on the level kind.
 */
#include "game/ui/buff.h"

#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "engine/store/preference_store.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/ui/fixed_touch_field.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"
#include "game/services/manager_ads.h"
#include "game/ui/s_home.h"
#include "game/ui/s_ingame.h"
#include "game/ui/ui_manager.h"

using engine::Vec2;
using SS = game::StaticString;

std::string Buff::BuffName(int id) {
    // The order is the buff ID. OnSpawn and Settle test for the monster buff as a bare 4, so
    // moving an entry means changing them too.
    static const char* names[] = {"HP", "AtkDmg", "AtkSpeed", "AtkRange", "MonsterLv2"};
    return id >= 0 && id < 5 ? names[id] : "";
}

void Buff::OnSpawn(int _thisBuffID, int _btnID) {
    thisBuff = _thisBuffID;
    btnID = _btnID;
    if (thisImg && thisBuff >= 0 && size_t(thisBuff) < buffFaces.size()) thisImg->sprite = buffFaces[size_t(thisBuff)];
    if (onFace) onFace(thisBuff);
    // Cleared before the early returns, so a card spawned again with another ID hands no earlier
    // monster to Settle.
    monsterBuff = nullptr;
    if (thisBuff != 4) {
        if (subImg) subImg->node()->SetActive(false);
        return;
    }
    auto* gc = GameController::ins;
    if (!gc) return;
    std::vector<int> kinds = gc->GetKindOfMonster();
    int last = kinds.empty() ? 0 : kinds.back();
    int r = node()->scene()->random.Range(-2, 3);
    // With a last kind of 7 and a roll of -1 this looks for ID 106; with no kinds at all the base
    // is 0.
    int wanted = last + r + 100;
    for (MonsterInfo* m : gc->allMonster)
        if (m && m->ID == wanted) monsterBuff = m;
    // No monster has the wanted ID: take the eleventh from the end, index 0 in a list of 11. The
    // size test keeps the unsigned subtraction from wrapping; a shorter list leaves the monster
    // null.
    if (!monsterBuff && gc->allMonster.size() >= 11) monsterBuff = gc->allMonster[gc->allMonster.size() - 11];
    if (subImg && monsterBuff) {
        subImg->node()->SetActive(true);
        subImg->sprite = monsterBuff->avatar[1];
        subImg->SetNativeSize();
    }
}

void Buff::ChooseThisBuff() {
    auto proceed = [this] {
        SIngame* hud = UIManager::ins ? UIManager::ins->ingame() : nullptr;
        if (AudioManager::ins) AudioManager::ins->PlayOther("Buff", 1.f);
        if (hud) {
            // A boss level's intro shows skip when play begins.
            auto* gc = GameController::ins;
            if (hud->btnSkip) hud->btnSkip->node()->SetActive(!gc || gc->LevelKind() == 0);
            if (hud->btnNo) hud->btnNo->SetActive(false);
            Buff* other = btnID == 1 ? hud->buff2 : hud->buff1;
            if (other && other->thisRectTransform) {
                engine::Node* n = other->node();
                // Card 1 sends its rival to x 500, any other card sends it to -500. The HUD
                // pointer is cleared at once, so nothing reaches the leaving card through the HUD.
                engine::ui::TweenAnchorPosX(other->thisRectTransform, btnID == 1 ? 500.f : -500.f, 0.25f)->OnComplete([n] {
                    if (n->IsAlive()) n->scene()->Destroy(n);
                });
                if (btnID == 1) hud->buff2 = nullptr;
                else hud->buff1 = nullptr;
            }
        }
        // Blocks a second tap during the quarter second before Settle runs.
        if (button) button->SetInteractable(false);
        if (!thisRectTransform) {
            Settle();
            return;
        }
        engine::ui::TweenScale(thisRectTransform, engine::Vec3(0.4f), 0.25f);
        Vec2 to = thisRectTransform->anchoredPosition;
        if (hud && hud->showBuffPos) {
            // The settling place in this card's own units: move by the difference of the centres.
            engine::ui::Rect from = thisRectTransform->ScreenRect(), target = hud->showBuffPos->ScreenRect();
            Vec2 local0 = thisRectTransform->ScreenToLocal(from.center());
            Vec2 local1 = thisRectTransform->ScreenToLocal(target.center());
            to += local1 - local0;
        }
        // The card can be destroyed while it moves, so the weak handle is tested before any member
        // is touched. Pinning waits for the end because the tween's target is measured from the
        // old anchors.
        engine::ui::TweenAnchorPos(thisRectTransform, to, 0.25f)->OnComplete([self = weak(), this] {
            if (self.expired()) return;
            PinToBadgePlace();
            Settle();
        });
    };
    if (ManagerAds::ins) ManagerAds::ins->ShowRewarded(proceed, "Buff " + BuffName(thisBuff));
    else proceed();
}

// The settled card takes the badge place's anchors, so a window of another shape keeps it
// there (under skip) instead of where the place happened to be when it landed.
void Buff::PinToBadgePlace() {
    SIngame* hud = UIManager::ins ? UIManager::ins->ingame() : nullptr;
    engine::ui::RectTransform* place = hud ? hud->showBuffPos : nullptr;
    // An anchored position only means the same spot under the same parent and pivot; otherwise the
    // card stays where the tween left it.
    if (!place || !thisRectTransform || place->node()->parent() != node()->parent() || place->pivot != thisRectTransform->pivot) return;
    thisRectTransform->anchorMin = place->anchorMin;
    thisRectTransform->anchorMax = place->anchorMax;
    thisRectTransform->anchoredPosition = place->anchoredPosition;
}

void Buff::Settle() {
    auto* gc = GameController::ins;
    if (!gc) return;
    if (gc->prefs) gc->prefs->SetInt(SS::saveBuff, thisBuff);
    SIngame* hud = UIManager::ins ? UIManager::ins->ingame() : nullptr;
    SHome* home = UIManager::ins ? UIManager::ins->home() : nullptr;
    MonsterView* bar = UIManager::ins ? UIManager::ins->monsterView : nullptr;
    int kind = gc->LevelKind();
    gc->EndBuffChoice();
    // The field comes back now; a boss level's intro switches it off again until play begins.
    if (hud && hud->touchField) hud->touchField->SetEnabled(true);
    if (kind == 2 || kind == 1) {
        if (kind == 1 && bar) bar->SetSlotsInteractable(false);
        if (home) {
            // Null for every buff but 4, since OnSpawn picks a monster for that one alone.
            gc->KeepBuffForBoss(monsterBuff);
            home->IntroSpecialMap();
        }
    } else {
        if (bar) bar->SetSlotsInteractable(true);
        gc->StartPlaying();
        if (thisBuff == 4) gc->BringInBuffMonster(monsterBuff);
    }
    if (button) button->SetInteractable(false);
}
