/*
 * Runs the screen where a monster from the bar is traded for an offered one. The offer itself
 * lives in GameController and is reached through Offer, so the screen keeps no copy that could go
 * stale. BtnChange redraws it, BtnNo drops it, and BtnExchange writes the agreed trade to a
 * preference string, plays the hand-over and then completes the trade from that string. Both
 * endings remove the shown monsters and slide the buttons out before going home. busy_ is set once
 * an ending has begun and blocks the buttons until the next Show.
 */
#include "game/ui/s_exchange.h"

#include <algorithm>
#include <sstream>

#include "engine/platform/screen.h"
#include "engine/render/components.h"
#include "engine/store/preference_store.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/monster_util.h"
#include "game/player/player_controller.h"
#include "game/player/projectile_mover.h"
#include "game/services/manager_ads.h"

using SS = game::StaticString;
using engine::Vec2;
using engine::Vec3;
namespace ui = engine::ui;

namespace {

// Without an ads manager the action runs at once. With one it may run much later, so callers have
// to check their state again inside `then`.
void Rewarded(const std::string& placement, std::function<void()> then) {
    if (ManagerAds::ins) ManagerAds::ins->ShowRewarded(then, placement);
    else then();
}

// The offered monster's dying effect at the centre of `m`'s mesh, for three seconds.
void Puff(MonsterInfo* effectOf, MonsterInfo* m) {
    if (!effectOf || !m || !effectOf->dyingFX || !PoolVFX::pool) return;
    engine::Node* fx = PoolVFX::pool->Spawn(effectOf->dyingFX, monster_util::MeshCenter(m->node()), engine::Euler(-90.f, 0.f, 0.f));
    if (fx) PoolVFX::pool->Despawn(fx, 3.f);
}

}  // namespace

// Needs more than 5 exchange points, so 6 is the first value that passes, and a monster to give
// away. The search starts at slot 1, as it does in CompleteStoredTrade, so a monster in slot 0
// does not count.
bool SExchange::IsDue() {
    auto* gc = GameController::ins;
    MonsterView* bar = UIManager::ins ? UIManager::ins->monsterView : nullptr;
    if (!gc || !gc->prefs || !bar || gc->prefs->GetInt(SS::saveExchangePoint) <= 5) return false;
    for (size_t i = 1; i < bar->allBallButton.size(); ++i)
        if (bar->allBallButton[i] && bar->allBallButton[i]->slot->IDMonster > 0) return true;
    return false;
}

void SExchange::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    busy_ = false;
    // Restarts the count that IsDue tests, so opening the screen uses up the points.
    if (auto* gc = GameController::ins; gc && gc->prefs) gc->prefs->SetInt(SS::saveExchangePoint, 0);
    for (auto [rt, sprite] : {std::pair{btnChange, imgBtnChangeSprite[0]}, std::pair{btnExchange, imgBtnExchangeSprite[0]}})
        if (rt)
            if (auto* img = rt->node()->GetComponent<ui::Image>()) img->sprite = sprite;
    if (btnChange) {
        btnChange->anchoredPosition = Vec2(-800, 300);
        ui::TweenAnchorPos(btnChange, Vec2(-175, 300), 0.5f);
    }
    // Parked below the screen at first; it comes up only after the other two buttons have arrived.
    if (btnNo) btnNo->anchoredPosition = Vec2(0, -400);
    if (btnExchange) {
        btnExchange->anchoredPosition = Vec2(800, 300);
        auto* no = btnNo;
        ui::TweenAnchorPos(btnExchange, Vec2(175, 300), 0.5f)->OnComplete([no] {
            if (!no) return;
            // A tween to the position the button already has serves as a 1.5 second pause. The
            // refusal thus starts to rise 2 seconds after the screen opens.
            ui::TweenAnchorPos(no, no->anchoredPosition, 1.5f)->OnComplete([no] { ui::TweenAnchorPos(no, Vec2(0, 200), 0.5f); });
        });
    }
}

// Callers get a valid reference in either case. Without a controller it is a shared empty offer,
// reset on each call so that nothing written to it lasts.
ExchangeOffer& SExchange::Offer() {
    if (GameController::ins) return GameController::ins->exchangeOffer;
    static ExchangeOffer none;
    none = {};
    return none;
}

void SExchange::BtnChange() {
    if (busy_) return;
    PlayUiSound("Click");
    std::weak_ptr<engine::Component> self = weak();
    Rewarded("ChangeMonsterToExchange", [self, this] {
        // The ad may have taken a while: the screen can be gone or another button may have begun
        // an ending. The expiry test comes first because busy_ is a member of this screen.
        if (self.expired() || busy_) return;
        if (GameController::ins) GameController::ins->RedrawExchangeOffer();
    });
}

// Takes both shown monsters off the map and out of the enemy list.
void SExchange::DropShown(bool intoPool) {
    if (GameController::ins) GameController::ins->DropExchangeOffer(intoPool);
}

void SExchange::SlideOutThenGoHome() {
    if (btnChange) ui::TweenAnchorPos(btnChange, Vec2(-800, 300), 0.5f);
    if (btnExchange) ui::TweenAnchorPos(btnExchange, Vec2(800, 300), 0.5f);
    // Captures nothing from the screen, so it can run even if the screen is destroyed during the
    // slide. It hangs on the refusal button's tween, and without that button it runs at once.
    auto home = [] {
        auto* gc = GameController::ins;
        if (gc) {
            gc->LeaveExchange();
            gc->LoadLevel();
        }
        if (UIManager::ins) UIManager::ins->ShowScreen(ScreenX::SHome);
    };
    if (btnNo) ui::TweenAnchorPos(btnNo, Vec2(0, -400), 0.5f)->OnComplete(home);
    else home();
}

void SExchange::BtnExchange() {
    if (busy_ || !Offer().yours || !Offer().offered) return;
    PlayUiSound("TradeConfirmed");
    std::weak_ptr<engine::Component> self = weak();
    Rewarded("ExchangeMonster", [self, this] {
        // The offer is tested again, since either monster may have gone while the ad was showing.
        if (self.expired() || busy_ || !Offer().yours || !Offer().offered) return;
        // Set here and not before the ad, so that an ad which grants no reward leaves the buttons
        // usable.
        busy_ = true;
        engine::Scene& s = *node()->scene();
        auto* gc = GameController::ins;
        for (MonsterInfo* m : {Offer().yours, Offer().offered}) {
            s.tweens().Scale(m->node(), Vec3(0.f), 0.15f);
            Puff(Offer().offered, m);
        }
        // The offered monster's shot carries it over to the avatar.
        engine::Node* gift = Offer().offered->attackFX ? s.Instantiate(Offer().offered->attackFX) : nullptr;
        if (gift) {
            // The projectile's own movement is switched off, leaving the jump tween below as what
            // carries it.
            if (auto* mover = gift->GetComponent<ProjectileMover>()) mover->SetEnabled(false);
            gift->SetPosition(Offer().offered->node()->position());
            gift->SetRotation(Offer().offered->node()->rotation());
        }
        // One unit to the player's left and one below its origin: an unrotated player at (10, 2,
        // 0) gives (9, 1, 0).
        Vec3 to = gc && gc->player ? gc->player->node()->position() - gc->player->node()->right() - gc->player->node()->up() : Vec3(0.f);
        int offered = Offer().offered->ID;
        BtnChoseMonster* slot = UIManager::ins && UIManager::ins->monsterView ? UIManager::ins->monsterView->EntryOf(Offer().slot) : nullptr;
        // The trade is agreed now: stored, it completes on the next start if the game ends
        // during the jump.
        StoreTrade(slot, offered);
        // The gift could be destroyed by something else during the jump, so it is held weakly and
        // checked again on landing.
        std::weak_ptr<engine::Node> giftRef = gift ? gift->weak() : std::weak_ptr<engine::Node>{};
        auto landed = [self, this, giftRef] {
            if (self.expired()) return;
            // Reads the stored string and not the offer, so a trade finished here and one finished
            // after a restart take the same path.
            CompleteStoredTrade();
            DropShown(true);
            if (auto g = giftRef.lock(); g && g->IsAlive()) node()->scene()->Destroy(g.get());
            SlideOutThenGoHome();
        };
        // With no shot to show, a timer of the same 1.5 seconds keeps the ending's pace.
        if (gift) s.tweens().Jump(gift, to, 1.f, 1, 1.5f)->OnComplete(landed);
        else s.tweens().Timer(1.5f, this)->OnComplete(landed);
    });
}

// Each caption stands under the feet of its monster, wherever the view puts it.
void SExchange::OnUpdate() {
    engine::Scene& s = *node()->scene();
    engine::Camera* cam = engine::Camera::Main(s);
    auto* self = ui::RectTransform::Of(node());
    auto& screen = engine::Screen::Of(s);
    engine::Vec2 size(float(screen.width), float(screen.height));
    for (auto [label, m] : {std::pair{labelYours, Offer().yours}, std::pair{labelOffered, Offer().offered}}) {
        if (!label) continue;
        bool shown = cam && m && m->IsAlive() && m->node()->activeInHierarchy();
        Vec3 p = shown ? cam->WorldToScreenPoint(m->node()->position(), size) : Vec3(0.f);
        // A point behind the camera would still project to screen coordinates, so a caption is
        // shown only for a positive depth.
        shown = shown && p.z > 0.f;
        label->node()->SetActive(shown);
        if (!shown) continue;
        // The text is compared first, so an unchanged name is not set again on each update.
        if (engine::Node* n = label->node()->Find("Name"))
            if (auto* name = n->GetComponent<ui::Text>(); name && name->text != m->monsterName) name->SetText(m->monsterName);
        // The caption's top sits a little below the feet.
        label->anchoredPosition = self->ScreenToLocal(Vec2(p.x, p.y)) - Vec2(0.f, label->sizeDelta.y * 0.5f + 16.f);
    }
}

// Writes slot index, given ID and offered ID: slot 3 holding monster 12, offered 40, becomes
// "3,12,40". The index stands in for the pointer, which would mean nothing after a restart. A slot
// that is not in the bar stores nothing.
void SExchange::StoreTrade(BtnChoseMonster* slot, int offered) {
    MonsterView* bar = UIManager::ins ? UIManager::ins->monsterView : nullptr;
    auto* p = GamePrefs();
    if (!bar || !p || !slot) return;
    auto it = std::find(bar->allBallButton.begin(), bar->allBallButton.end(), slot);
    if (it == bar->allBallButton.end()) return;
    int index = int(it - bar->allBallButton.begin());
    p->SetString(SS::saveTradePending, std::to_string(index) + "," + std::to_string(slot->slot->IDMonster) + "," + std::to_string(offered));
}

bool SExchange::CompleteStoredTrade() {
    auto* p = GamePrefs();
    auto* gc = GameController::ins;
    MonsterView* bar = UIManager::ins ? UIManager::ins->monsterView : nullptr;
    std::string v = p ? p->GetString(SS::saveTradePending) : std::string();
    if (v.empty() || !gc || !bar) return false;
    int index = -1, given = -1, offered = -1;
    char c1 = 0, c2 = 0;
    std::istringstream in(v);
    // Three numbers with a comma after each of the first two are required; otherwise no slot is
    // looked for and the trade is dropped.
    bool read = bool(in >> index >> c1 >> given >> c2 >> offered) && c1 == ',' && c2 == ',';
    // The traded monster leaves the slot that held it; if the bar moved, the first slot that
    // still holds it.
    BtnChoseMonster* slot = nullptr;
    // The index alone is not enough; the slot must still hold the given monster. For "3,12,40", if
    // slot 3 now holds 7 and slot 5 is the first with 12, slot 5 receives 40.
    if (read && index >= 1 && index < int(bar->allBallButton.size()) && bar->allBallButton[size_t(index)]->slot->IDMonster == given)
        slot = bar->allBallButton[size_t(index)];
    for (size_t i = 1; read && !slot && i < bar->allBallButton.size(); ++i)
        if (bar->allBallButton[i]->slot->IDMonster == given) slot = bar->allBallButton[i];
    // The slot takes the new ID and is set up again from it, then the collection and the bar are
    // both saved, so the traded species also counts as caught.
    if (slot && offered > 0) {
        slot->slot->IDMonster = offered;
        slot->OnSpawn();
        gc->SaveMonsterCollection(offered);
        gc->SaveMonsterView();
    }
    // Cleared even when nothing matched, so a trade that cannot be applied is not tried again, and
    // after the saves, so the record outlasts them.
    p->SetString(SS::saveTradePending, "");
    return slot != nullptr;
}

void SExchange::BtnNo() {
    if (busy_) return;
    // No ad comes first here, so the buttons are blocked straight away.
    busy_ = true;
    PlayUiSound("Click");
    engine::Scene& s = *node()->scene();
    std::weak_ptr<engine::Component> self = weak();
    auto gone = [self, this] {
        if (self.expired()) return;
        DropShown(true);
        SlideOutThenGoHome();
    };
    bool any = false;
    for (MonsterInfo* m : {Offer().yours, Offer().offered}) {
        if (!m) continue;
        Puff(Offer().offered, m);
        auto t = s.tweens().Scale(m->node(), Vec3(0.f), 0.15f);
        // Both monsters shrink for the same time, but the follow-up hangs on the first tween alone
        // so that it runs once.
        if (!any) t->OnComplete(gone);
        any = true;
    }
    // With neither monster present there is no tween to wait for, and the screen would otherwise
    // stay open with its buttons blocked.
    if (!any) gone();
}
