/*
 * Runs the prize machine from the paid spin to the payout. The prize is drawn and saved before the
 * animation starts, so the tumbling balls and the burst decide nothing, and a prize left unpaid by
 * a quit can be paid on the next start through the same payout code. The `spinning` flag ties the
 * screen together: it ends the idle tumble, refuses further spins and blocks leaving. IEAddForce
 * sets it, and it stays set while the prize panel is open, until ClosePanel clears it and restarts
 * the idle tumble.
 */
#include "game/ui/s_spin.h"
#include "game/ui/s_home.h"

#include <sstream>

#include "engine/physics/rigidbody.h"
#include "engine/render/components.h"
#include "engine/store/preference_store.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/tweens.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/player/hand_events.h"
#include "game/player/player_controller.h"
#include "game/services/manager_ads.h"

using SS = game::StaticString;
using engine::Vec2;
using engine::Vec3;
namespace ui = engine::ui;

namespace {

Vec3 RandomEuler(engine::Random& r) {
    return Vec3(float(r.Range(-180, 180)), float(r.Range(-180, 180)), float(r.Range(-180, 180)));
}

// A burst of fragments where the prize ball breaks apart.
void Burst(engine::Scene& s, Vec3 at) {
    engine::Node* fx = s.CreateNode("PrizeBurst");
    fx->SetPosition(at);
    auto* ps = fx->AddComponent<engine::ParticleSystem>();
    ps->burstCount = 40;
    ps->speedMin = 2.f;
    ps->speedMax = 5.f;
    ps->sizeMin = 0.08f;
    ps->sizeMax = 0.2f;
    ps->gravity = 6.f;
    ps->startColor = engine::Color(1.f, 0.85f, 0.3f, 1.f);
    ps->endColor = engine::Color(1.f, 0.4f, 0.3f, 0.f);
    // The node exists only for the burst, so it is destroyed after 2 seconds and repeated spins do
    // not pile up nodes.
    s.Destroy(fx, 2.f);
}

}  // namespace

// The bands are 15, 20, 40, 20 and 5 wide: 14 is still a common monster, 15 a slot, 74 a ticket
// and 95 a rare monster. A saved debt holds the number and not the prize, so moving a limit also
// changes what an unpaid spin pays.
SSpin::Prize SSpin::PrizeOf(int d) {
    if (d < 15) return Prize::CommonMonster;
    if (d < 35) return Prize::Slot;
    if (d < 75) return Prize::Ticket;
    if (d < 95) return Prize::Evolution;
    return Prize::RareMonster;
}

void SSpin::ShowTickets() {
    auto* p = GamePrefs();
    if (txtTicket) txtTicket->SetText(std::to_string(p ? p->GetInt(SS::saveTicket) : 0));
}

void SSpin::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    if (rewardPanel) rewardPanel->SetActive(false);
    const std::pair<ui::RectTransform*, std::pair<Vec2, Vec2>> moves[] = {
        {btnSpin, {Vec2(-800, 250), Vec2(-175, 250)}}, {btnSpinAds, {Vec2(800, 250), Vec2(175, 250)}}, {btnBack, {Vec2(75, 125), Vec2(75, -75)}}};
    for (const auto& [rt, fromTo] : moves) {
        if (!rt) continue;
        rt->anchoredPosition = fromTo.first;
        ui::TweenAnchorPos(rt, fromTo.second, 0.5f);
    }
    // Cleared before the idle routine starts, because that routine's loop runs only while the flag
    // is false.
    spinning = false;
    ShowTickets();
    StartRoutine(IESpinIdle());
}

void SSpin::PushBalls(float strength) {
    auto* gc = GameController::ins;
    if (!gc) return;
    engine::Random& r = node()->scene()->random;
    // Each ball gets its own random push. The vertical part is never negative, so the balls are
    // thrown up and gravity brings them back.
    for (engine::Node* b : gc->spinMachine.balls) {
        if (!b || !b->IsAlive()) continue;
        if (auto* rb = b->GetComponent<engine::Rigidbody>())
            rb->AddForce(Vec3(r.Range(-1.f, 1.f), r.Range(0.f, 1.f), r.Range(-1.f, 1.f)) * strength);
    }
}

// The loop ends by itself, up to half a second after `spinning` is set. A spin lasts far longer
// than that, so the old loop is over before ClosePanel starts a new one.
engine::Routine SSpin::IESpinIdle() {
    while (!spinning) {
        PushBalls(1250.f);
        co_await engine::WaitSeconds(0.5f);
    }
}

void SSpin::BtnSpin() {
    PlayUiSound("Click");
    auto* p = GamePrefs();
    // Without preferences there is no ticket to count and nowhere to store the debt, so the spin
    // is refused.
    if (spinning || !p || p->GetInt(SS::saveTicket) <= 0) return;
    // The prize is owed before the ticket is gone: a quit in between costs the player nothing.
    StorePrize(DrawPrize());
    p->SetInt(SS::saveTicket, p->GetInt(SS::saveTicket) - 1);
    ShowTickets();
    StartRoutine(IEAddForce());
}

void SSpin::BtnSpinAds() {
    PlayUiSound("Click");
    if (spinning) return;
    std::weak_ptr<engine::Component> self = weak();
    // The reward may arrive after this screen is gone, so the weak pointer is tested before any
    // member is touched. `spinning` is tested again because a ticket spin may have begun in the
    // meantime, and a second StorePrize would overwrite the first debt.
    auto spin = [self, this] {
        if (self.expired() || spinning) return;
        StorePrize(DrawPrize());
        StartRoutine(IEAddForce());
    };
    if (ManagerAds::ins) ManagerAds::ins->ShowRewarded(spin, "Spin");
    else spin();
}

// The waits add up to 11.25 seconds: ten pushes take 5, the ball's appearance 1, twenty shakes 5
// and the pause after the burst 0.25. A missing outlet or ball only removes the picture, since the
// payout at the end does not depend on it.
engine::Routine SSpin::IEAddForce() {
    spinning = true;
    engine::Scene& s = *node()->scene();
    for (int i = 0; i < 10; ++i) {
        PushBalls(10000.f);
        co_await engine::WaitSeconds(0.5f);
    }
    static const SpinMachine none;
    const SpinMachine& machine = GameController::ins ? GameController::ins->spinMachine : none;
    // The outlet is the base's third child, so the count is checked before it is fetched.
    engine::Node* outlet = machine.base && machine.base->childCount() > 2 ? machine.base->GetChild(2) : nullptr;
    if (outlet && !machine.ballPrefabs.empty()) {
        const auto& tpl = machine.ballPrefabs[size_t(s.random.Range(0, int(machine.ballPrefabs.size())))];
        prizeBall_ = s.Instantiate(tpl);
        if (prizeBall_) {
            // The prize ball only shows: it takes no part in the tumble.
            if (auto* rb = prizeBall_->GetComponent<engine::Rigidbody>()) {
                rb->SetKinematic(true);
                rb->SetUseGravity(false);
            }
            prizeBall_->SetPosition(outlet->position());
            prizeBall_->SetEulerAngles(RandomEuler(s.random));
            // The ball grows from nothing in half a second, which fits inside the 1 second wait
            // below, so it has its full size before the shaking starts.
            prizeBall_->SetLocalScale(Vec3(0.f));
            s.tweens().Scale(prizeBall_, Vec3(1.f), 0.5f);
        }
    }
    co_await engine::WaitSeconds(1.f);
    for (int i = 0; i < 20; ++i) {
        if (prizeBall_ && prizeBall_->IsAlive()) s.tweens().ShakePosition(prizeBall_, 0.25f, 0.1f, 10, 90.f, false, true);
        co_await engine::WaitSeconds(0.25f);
    }
    if (prizeBall_ && prizeBall_->IsAlive()) {
        Burst(s, prizeBall_->position());
        prizeBall_->SetActive(false);
        s.Destroy(prizeBall_, 5.1f);
    }
    prizeBall_ = nullptr;
    co_await engine::WaitSeconds(0.25f);
    // Paid before the panel opens, because the payout also fills in the panel's text and picture.
    PayOwedPrize();
    PlayUiSound("Win");
    if (rewardPanel) rewardPanel->SetActive(true);
}

SSpin::Draw SSpin::DrawPrize() {
    engine::Random& r = node()->scene()->random;
    auto* gc = GameController::ins;
    const int n = gc ? int(gc->allMonster.size()) : 0;
    Draw d;
    d.d = r.Range(0, 100);
    Prize p = PrizeOf(d.d);
    // Common monsters come from the first half of the catalogue without its last ten entries, rare
    // ones from those last ten. With 50 entries that is 0 to 19 and 40 to 49, as the upper end is
    // excluded.
    int from = p == Prize::CommonMonster ? 0 : std::max(0, n - 10);
    int to = p == Prize::CommonMonster ? (n - 10) / 2 : n;
    // An empty range keeps the index at -1. That happens to the common prize with ten entries or
    // fewer: for 8, `to` is -1.
    if ((p == Prize::CommonMonster || p == Prize::RareMonster) && to > from) d.monster = r.Range(from, to);
    return d;
}

// Written as two numbers with a comma, such as "42,-1" for a ticket. There is a single key, so
// only one spin can be owed at a time.
void SSpin::StorePrize(const Draw& d) {
    if (auto* p = GamePrefs()) p->SetString(SS::saveSpinPrize, std::to_string(d.d) + "," + std::to_string(d.monster));
}

std::optional<SSpin::Draw> SSpin::OwedPrize() {
    auto* p = GamePrefs();
    std::string v = p ? p->GetString(SS::saveSpinPrize) : std::string();
    Draw d;
    char comma = 0;
    std::istringstream in(v);
    // Text in another form, or a draw outside 0 to 99, counts as no debt. The monster index is
    // left to PayOwedPrize, which knows the catalogue.
    if (!(in >> d.d >> comma >> d.monster) || comma != ',' || d.d < 0 || d.d >= 100) return std::nullopt;
    return d;
}

bool SSpin::PayOwedPrize() {
    auto owed = OwedPrize();
    if (!owed) return false;
    auto* gc = GameController::ins;
    MonsterView* bar = UIManager::ins ? UIManager::ins->monsterView : nullptr;
    auto* p = GamePrefs();
    const int n = gc ? int(gc->allMonster.size()) : 0;
    auto monster = [&](const char* text) {
        // The saved index is checked against the catalogue as it is now. Without a controller `n`
        // is 0, so `gc` is not dereferenced.
        MonsterInfo* m = owed->monster >= 0 && owed->monster < n ? gc->allMonster[size_t(owed->monster)] : nullptr;
        if (bar && m) bar->RewardMonster(m);
        if (rewardText) rewardText->SetText(text);
        if (rewardImg) rewardImg->sprite = m ? m->avatar[1] : nullptr;
    };
    auto ticket = [&] {
        if (p) p->SetInt(SS::saveTicket, p->GetInt(SS::saveTicket) + 1);
        if (rewardText) rewardText->SetText("+1 Spin Ticket");
        if (rewardImg) rewardImg->sprite = rewardSprite[1];
    };
    switch (PrizeOf(owed->d)) {
        case Prize::CommonMonster: monster("+1 Monster Lv1"); break;
        case Prize::Slot:
            if (bar && bar->IsFull()) {  // no room for a slot: a ticket instead
                ticket();
                break;
            }
            if (bar) bar->AddEmptyButtonNotScroll();
            if (gc) gc->SaveMonsterView();  // the slot outlives a restart
            if (rewardText) rewardText->SetText("+1 Monster Slot");
            if (rewardImg) rewardImg->sprite = rewardSprite[0];
            break;
        case Prize::Ticket: ticket(); break;
        case Prize::Evolution:
            // On success RewardEvolveMonster has set the text and picture itself. False means
            // nothing could evolve, and the player gets a ticket instead.
            if (!RewardEvolveMonster()) ticket();
            break;
        case Prize::RareMonster: monster("+1 Monster VIP"); break;
    }
    // Paid: nothing is owed any more (a quit just before this line pays it once more).
    if (p) p->SetString(SS::saveSpinPrize, "");
    // A prize without a picture makes the image transparent, and the next one with a picture
    // brings it back.
    if (rewardImg) rewardImg->color.a = rewardImg->sprite ? 1.f : 0.f;
    ShowTickets();
    return true;
}

std::string SSpin::PayPrizeOwedFromLastRun() {
    if (!PayOwedPrize()) return {};
    // After a normal spin ClosePanel sorts the bar. No panel opens on this path, so it is done
    // here.
    if (UIManager::ins && UIManager::ins->monsterView) UIManager::ins->monsterView->SortBtn();
    return rewardText ? rewardText->text : std::string();
}

bool SSpin::RewardEvolveMonster() {
    auto* gc = GameController::ins;
    MonsterView* bar = UIManager::ins ? UIManager::ins->monsterView : nullptr;
    if (!gc || !bar) return false;
    // Tries the slots in order from the second one on and stops at the first that evolves, so one
    // prize gives at most one evolution.
    for (size_t i = 1; i < bar->allBallButton.size(); ++i) {
        MonsterInfo* evolved = bar->EvolveSlot(bar->allBallButton[i]);
        if (!evolved) continue;
        if (rewardText) rewardText->SetText("Evolve Monster");
        if (rewardImg) rewardImg->sprite = evolved->avatar[1];
        return true;
    }
    return false;
}

void SSpin::ClosePanel() {
    if (rewardPanel) rewardPanel->SetActive(false);
    ShowTickets();
    if (UIManager::ins && UIManager::ins->monsterView) UIManager::ins->monsterView->SortBtn();
    spinning = false;
    StartRoutine(IESpinIdle());
}

void SSpin::BtnBack() {
    if (spinning) return;
    PlayUiSound("Click");
    // Ends the idle tumble before the machine is left, so that it does not go on pushing balls
    // from a closed screen.
    StopAllRoutines();
    auto* gc = GameController::ins;
    if (gc) gc->LeaveSpin();
    // Before the first play, home waits with the tutorial level, as it did before the spin.
    if (gc && SHome::IsFirstPlay()) gc->LoadTutorial();
    else if (gc) gc->LoadLevel();
    if (UIManager::ins) UIManager::ins->ShowScreen(ScreenX::SHome);
}

bool SSpin::Back() {
    if (rewardPanel && rewardPanel->activeSelf()) {
        ClosePanel();
        return true;
    }
    return UIController::Back();
}
