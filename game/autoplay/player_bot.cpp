/*
 * Turns intentions such as catching, throwing or evolving into pointer events, stepping frames
 * between them and watching the game's state to learn whether they worked. Tap and the Press,
 * MoveBy, Release trio are the base; slot handling adds scrolling the bar, and Steer closes the
 * loop between dragging and aiming. Since gestures take frames, pointers and positions read before
 * one may be out of date after it, which is why targets are looked up again and results are read
 * from the game rather than assumed. Waits are bounded in game time, and a false return generally
 * means that a wait ran out or a needed object was absent.
 */
#include "game/autoplay/player_bot.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/anim/animator.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/screen.h"
#include "engine/store/preference_store.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/monster_util.h"
#include "game/player/catch_beam.h"
#include "game/player/player_controller.h"
#include "game/ui/s_exchange.h"
#include "game/ui/buff.h"
#include "game/ui/s_home.h"
#include "game/ui/s_ingame.h"
#include "game/autoplay/strategy.h"
#include "game/monsters/player_monster.h"
#include "game/ui/ui_manager.h"

using engine::Vec2;
using engine::Vec3;

namespace autoplay {

// Dereferences the singleton unchecked, so the controller must exist first; Run waits for it
// before asking the bot to play.
static GameController& GC() { return *GameController::ins; }

// The scene is kept by reference and must outlive the bot.
PlayerBot::PlayerBot(engine::Scene& scene, std::function<void()> step) : scene_(scene), step_(std::move(step)) {}

void PlayerBot::Step(int frames) {
    for (int i = 0; i < frames; ++i) step_();
}

// The microsecond taken off absorbs rounding. With frames of 0.1 s starting from 0, 0.3f is
// slightly more than three frames, and without the margin a fourth would be stepped. The loop
// relies on step_ moving the scene's time forward.
void PlayerBot::StepSeconds(float seconds) {
    double end = scene_.time.time + double(seconds) - 1e-6;
    while (scene_.time.time < end) step_();
}

static engine::ui::EventSystem& Events(engine::Scene& s) { return engine::ui::EventSystem::Of(s); }

// A player waits for a sliding screen to settle before touching it (a press made meanwhile
// would wait for the slide and happen only once it ends).
void PlayerBot::WaitForStillScreen() {
    // Gives up after 2 s without telling the caller, whose gesture then goes ahead anyway.
    StepUntil([&] { return !Events(scene_).Sliding(); }, 2.f);
}

void PlayerBot::Tap(engine::Node* element) {
    WaitForStillScreen();
    // Read after the wait, since a sliding element would otherwise be tapped where it used to be.
    engine::ui::Rect r = engine::ui::RectTransform::Of(element)->ScreenRect();
    Events(scene_).Click(r.center());
    Step();
}

// Works by measuring and correcting: compare the button with the viewport, drag the strip by the
// difference, let it settle and measure again, for at most six rounds. A slot outside any scroll
// list just needs to be active.
bool PlayerBot::RevealSlot(BtnChoseMonster* slot) {
    if (!slot) return false;
    engine::ui::ScrollRect* scroll = nullptr;
    for (engine::Node* n = slot->node()->parent(); n && !scroll; n = n->parent()) scroll = n->GetComponent<engine::ui::ScrollRect>();
    engine::Node* button = slot->thisBtn ? slot->thisBtn->node() : slot->node();
    if (!scroll) return button->activeInHierarchy();
    auto* viewRt = scroll->viewport ? scroll->viewport : engine::ui::RectTransform::Of(scroll->node());
    for (int attempt = 0; attempt < 6; ++attempt) {
        engine::ui::Rect view = viewRt->ScreenRect();
        engine::ui::Rect r = engine::ui::RectTransform::Of(button)->ScreenRect();
        float shift = 0.f;
        // The extra quarter width puts the slot clearly inside the edge. With the view ending at
        // 700 and a slot 100 wide ending at 760, the shift is 700 - 760 - 25 = -85, which would
        // bring its right edge to 675.
        if (r.max().x > view.max().x) shift = view.max().x - r.max().x - r.width * 0.25f;
        else if (r.min().x < view.min().x) shift = view.min().x - r.min().x + r.width * 0.25f;
        if (shift == 0.f) {
            Step(2);  // the list hides and shows its entries after the frame
            return !engine::ui::RectTransform::Of(slot->node())->culled;
        }
        // Press on the strip, drag by the shift, come to rest before lifting so the list does
        // not glide on, and wait until it stands still.
        Vec2 at(view.center().x, view.center().y);
        WaitForStillScreen();
        Events(scene_).PointerDown(at);
        Step();
        const int moves = 10;
        for (int i = 1; i <= moves; ++i) {
            Events(scene_).PointerMove(at + Vec2(shift * float(i) / float(moves), 0.f));
            Step();
        }
        Vec2 end = at + Vec2(shift, 0.f);
        // The finger rests for twelve frames while moves differing by a hundredth of a pixel keep
        // arriving, so the speed of the drag has died away by the time it lifts.
        for (int i = 0; i < 12; ++i) {
            Events(scene_).PointerMove(end + Vec2(i % 2 ? 0.01f : 0.f, 0.f));
            Step();
        }
        Events(scene_).PointerUp(end);
        Step();
        // Measuring while the list still glides would give a wrong shift for the next round.
        StepUntil([&] { return glm::length(scroll->velocity()) <= 1.f; }, 3.f);
        Step(2);
    }
    return false;
}

// The tap follows even if the slot could not be revealed, so callers judge success by what the
// game does next. `slot` must not be null unless `element` is given and RevealSlot alone has to
// cope with it.
void PlayerBot::TapSlot(BtnChoseMonster* slot, engine::Node* element) {
    RevealSlot(slot);
    Tap(element ? element : slot->thisBtn ? slot->thisBtn->node() : slot->node());
}

bool PlayerBot::StartLevel(float maxSeconds) {
    SHome* home = UIManager::ins ? UIManager::ins->home() : nullptr;
    if (!home || !home->btnPlay) return false;
    StepUntil([&] { return home->btnPlay->node()->activeInHierarchy(); }, 3.f);
    Tap(home->btnPlay->node());
    return TakeBuffAndPlay(maxSeconds);
}

// Also the way in after try again, when no PLAY button is involved. `maxSeconds` bounds the first
// and the last wait separately, so the call can take more than twice that long.
bool PlayerBot::TakeBuffAndPlay(float maxSeconds) {
    if (!StepUntil([&] { return GC().isPlaying || GC().isChoosingBuff; }, maxSeconds)) return false;
    // Buff cards on offer: take the left one once it has slid in.
    if (GC().isChoosingBuff) {
        SIngame* hud = UIManager::ins->ingame();
        StepSeconds(0.5f);
        Buff* pick = hud ? hud->buff1 : nullptr;
        if (hud && hud->buff1 && hud->buff2) {
            // PickBuff weighs the two cards for this kind of level. The second card is taken if it
            // matches the answer; otherwise, or when one of the two is absent, the choice stays
            // with buff1.
            int want = PickBuff(GC().LevelKind(), hud->buff1->thisBuff, hud->buff2->thisBuff);
            pick = hud->buff2->thisBuff == want ? hud->buff2 : hud->buff1;
        }
        if (pick) Tap(pick->node());
        if (!StepUntil([&] { return !GC().isChoosingBuff; }, 2.f)) return false;
    }
    return StepUntil([&] { return GC().isPlaying; }, maxSeconds);
}

// Order matters: new slots come first, evolutions next, and the weakest monster is judged last, on
// the ids and slots the bar has after evolving. Away from a quiet home screen, in the tutorial, or
// while the checkFirstTimePlay preference is 1, nothing is touched and 0 is returned.
int PlayerBot::PrepareAtHome() {
    auto& gc = GC();
    UIManager* ui = UIManager::ins;
    auto atHome = [&] { return ui->currentScreen == ScreenX::SHome && ui->currentPopup == Popup::None && !gc.isEvolving; };
    if (!atHome() || gc.tutorialLevel != 0 || !gc.prefs || gc.prefs->GetInt(game::StaticString::checkFirstTimePlay) == 1)
        return 0;
    MonsterView* bar = ui->monsterView;
    // Extra slots: the reward button stays until it has given all it gives.
    for (int i = 0; i < 8 && bar->allBallButton[0]->thisBtn && bar->allBallButton[0]->thisBtn->interactable; ++i) {
        // Entry 0 of the bar is the reward button, not a monster slot, which is why the slot
        // searches start at index 1. A tap that adds no slot ends the loop, as does the eighth
        // tap.
        size_t before = bar->allBallButton.size();
        TapSlot(bar->allBallButton[0]);
        StepSeconds(0.8f);  // the new slot slides in
        if (bar->allBallButton.size() == before) break;
    }
    int evolved = EvolveBar();
    // A full bar lets its weakest monster go when the level offers a clearly stronger one.
    if (gc.LevelKind() == 0) {
        // The two lists run in parallel, so the index SlotToFree returns for `ids` also finds the
        // entry in `slots`. Unlocked empty slots are included, and a negative answer means nobody
        // is freed.
        std::vector<int> ids;
        std::vector<BtnChoseMonster*> slots;
        for (size_t i = 1; i < bar->allBallButton.size(); ++i)
            if (bar->allBallButton[i]->IsUnlocked()) {
                ids.push_back(bar->allBallButton[i]->slot->IDMonster);
                slots.push_back(bar->allBallButton[i]);
            }
        int weakest = SlotToFree(gc, ids, gc.GetKindOfMonster());
        if (weakest >= 0 && slots[size_t(weakest)]->btnFreeMonster) {
            TapSlot(slots[size_t(weakest)], slots[size_t(weakest)]->btnFreeMonster->node());
            StepSeconds(0.3f);
        }
    }
    return evolved;
}

// A recall is a tap on the slot of a monster that is out. Nothing is done while the level is
// moving, a catch runs or a ball is out; those early returns leave progress_ as it was, so a stuck
// monster's time keeps counting.
int PlayerBot::RecallHurt() {
    auto& gc = GC();
    if (!gc.isPlaying || gc.isMoving || gc.isCatching || !gc.listBallSpawned.empty()) return 0;
    const double now = scene_.time.time;
    // The monsters on the map now, each with where it last got somewhere.
    std::vector<Progress> seen;
    for (PlayerMonster* m : gc.listPlayerMonster) {
        Vec3 at = m->node()->position();
        Progress p{m->node()->weak(), at, now};
        // The old place and time are kept while a running monster stays within 0.5 units of that
        // place. The distance is taken from the kept place, not from the last call, so creeping
        // 0.2 per call counts as progress on the third call, at 0.6, and restarts the clock.
        // Monsters no longer out drop from the record.
        for (const Progress& old : progress_)
            if (old.node.lock().get() == m->node() && m->playerMonsterState == PlayerMonsterState::Run &&
                glm::distance(at, old.at) <= 0.5f)
                p = old;
        seen.push_back(p);
    }
    progress_ = seen;
    int recalled = 0;
    // Walks a copy, because taps step frames in which the game may change the list itself.
    for (PlayerMonster* m : std::vector<PlayerMonster*>(gc.listPlayerMonster)) {
        BtnChoseMonster* slot = UIManager::ins->monsterView->EntryOf(m->btnControllThisMonster);
        if (!slot || m->onDespawn || !m->info || slot->IsDead()) continue;
        double since = now;
        for (const Progress& p : progress_)
            if (p.node.lock().get() == m->node()) since = p.since;
        bool stuck = m->playerMonsterState == PlayerMonsterState::Run && now - since >= 4.0;
        float h = m->info->health, M = m->info->maxHealth;
        // For a full health of 200 this holds from 100 down to just above 50. At 50 or less a
        // monster is left to fight on, unless it is stuck, which counts at any health.
        bool hurt = h <= 0.5f * M && h > 0.25f * M;
        if (!stuck && !hurt) continue;
        // The slot whose ball the hand holds ignores a second tap: another slot first.
        if (gc.currentBtnChoseMonster == slot->slot)
            for (BtnChoseMonster* other : UIManager::ins->monsterView->allBallButton)
                if (other != slot && other != UIManager::ins->monsterView->allBallButton[0] && other->IsUnlocked() &&
                    !other->IsDead() && !other->slot->monsterSpawned) {
                    TapSlot(other);
                    break;
                }
        TapSlot(slot);
        // Counted by its effect: the slot no longer has a monster out, whether or not the tap was
        // accepted at once.
        if (slot->slot->monsterSpawned == nullptr) ++recalled;
        // A ball out or a running catch breaks the condition this method started under, so the
        // remaining monsters wait for a later call.
        if (!gc.listBallSpawned.empty() || gc.isCatching) break;
    }
    return recalled;
}

BtnChoseMonster* PlayerBot::EmptySlot() {
    auto& slots = UIManager::ins->monsterView->allBallButton;
    int level = GC().LevelNumber();
    for (size_t i = 1; i < slots.size(); ++i)
        if (slots[i]->slot->IDMonster <= 0 && slots[i]->slot->unlockAtLevel <= level && !slots[i]->IsDead()) return slots[i];
    return nullptr;
}

// Skips slots that are dead or whose monster is out, so with the same species held twice and one
// of them fighting, the other is found.
BtnChoseMonster* PlayerBot::SlotWith(int ID) {
    auto& slots = UIManager::ins->monsterView->allBallButton;
    for (size_t i = 1; i < slots.size(); ++i)
        if (slots[i]->slot->IDMonster == ID && !slots[i]->IsDead() && !slots[i]->slot->monsterSpawned) return slots[i];
    return nullptr;
}

// The hand's hold animation is the sign that the ball is ready; pressing earlier would start the
// gesture without it. A null slot gives false, so the result of EmptySlot can be passed in
// directly.
bool PlayerBot::ChooseAndHold(BtnChoseMonster* slot, float maxSeconds) {
    if (!slot) return false;
    auto* pc = GC().player;
    TapSlot(slot);
    return StepUntil([&] { return pc->animator->IsName(pc->clipHoldMons); }, maxSeconds);
}

// Resets pointer_ so that each gesture has the same room to drag, wherever the last one ended. The
// pointer stays down until Release, so each path after a Press has to reach one.
void PlayerBot::Press() {
    pointer_ = Vec2(360.f, 700.f);  // every gesture starts in the middle of the play area
    WaitForStillScreen();
    Events(scene_).PointerDown(pointer_);
    Step();
}

void PlayerBot::Release() {
    Events(scene_).PointerUp(pointer_);
    Step();
}

// Positions are computed from the start of the drag, so rounding does not add up: a delta of 30
// over 3 frames visits 10, 20 and 30. One more frame follows for the last move to take effect.
void PlayerBot::MoveBy(Vec2 delta, int frames) {
    Vec2 from = pointer_;
    for (int i = 1; i <= frames; ++i) {
        pointer_ = from + delta * (float(i) / float(frames));
        Events(scene_).PointerMove(pointer_);
        Step();
    }
    Step();
}

// Aims by feedback: measure the yaw and pitch still missing, drag by that much, and measure again,
// up to eight times or until both are under 0.3 degrees. It returns nothing, so the aim may still
// be off afterwards.
template <typename O, typename F> void PlayerBot::Steer(Vec3 target, O origin, F forward) {
    auto* pc = GC().player;
    // An estimate that the rounds correct. At sensitivity 2 and a dpiScale of 1 it is 5 pixels per
    // degree, so 4 degrees become a 20 pixel drag. The lower bound on sensitivity avoids dividing
    // by zero.
    float pixelsPerDegree = 10.f / std::max(0.01f, pc->mouseSensitivity) * std::max(1.f, engine::Screen::Of(scene_).dpiScale);
    for (int iter = 0; iter < 8; ++iter) {
        // Must come before origin() and forward(): MoveBy steps frames, and the beam those read
        // from may have gone in them.
        if (!steerValid_()) return;
        Vec3 to = glm::normalize(target - origin());
        Vec3 f = forward();
        float yawErr = engine::DeltaAngle(glm::degrees(std::atan2(f.x, f.z)), glm::degrees(std::atan2(to.x, to.z)));
        // Clamped because rounding can leave a unit vector's y just beyond 1, where asin gives no
        // number.
        float pitchErr = glm::degrees(std::asin(std::clamp(to.y, -1.f, 1.f))) - glm::degrees(std::asin(std::clamp(f.y, -1.f, 1.f)));
        if (std::abs(yawErr) < 0.3f && std::abs(pitchErr) < 0.3f) return;
        MoveBy(Vec2(yawErr, pitchErr) * pixelsPerDegree, 3);
    }
}

void PlayerBot::AimCrosshair(Vec3 target) {
    auto* pc = GC().player;
    // Set anew because an earlier AimBeam leaves its own condition behind, which would stop this
    // steering whenever no beam is lit.
    steerValid_ = [] { return true; };
    Steer(target, [pc] { return pc->transMainCam->position(); }, [pc] { return pc->transMainCam->forward(); });
}

void PlayerBot::AimBeam(Vec3 target) {
    auto* pc = GC().player;
    steerValid_ = [pc] { return pc->laser != nullptr; };  // the beam goes off when a catch starts
    if (!pc->laser) return;
    Steer(target, [pc] { return pc->laser->node()->position(); }, [pc] { return pc->laser->node()->forward(); });
}

namespace {

// A wild monster the bot goes for. Every gesture takes frames, and meanwhile the monster may fall,
// be caught or be destroyed: it is used only while it is still one of the level's wild monsters.
class WildRef {
public:
    explicit WildRef(EnemyMonster* wild) : wild_(wild), alive_(wild->weak()) {}
    EnemyMonster* get(const GameController& gc) const {
        // The weak pointer is asked first, since wild_ may only be dereferenced while the
        // component exists.
        if (alive_.expired() || !wild_->IsAlive() || !wild_->node()) return nullptr;
        const auto& wilds = gc.listEnemyMonster;
        // Existing is not enough: a monster can outlive its place among the wild ones, and then it
        // is no longer a target.
        return std::find(wilds.begin(), wilds.end(), wild_) == wilds.end() ? nullptr : wild_;
    }

private:
    EnemyMonster* wild_;
    std::weak_ptr<engine::Component> alive_;
};

}  // namespace

bool PlayerBot::Catch(EnemyMonster* target, float maxSeconds) {
    auto& gc = GC();
    auto* pc = gc.player;
    const WildRef wild(target);
    // Copied now, as the target may be gone by the time the bar is compared with it at the end.
    const int id = target->info->ID;
    BtnChoseMonster* slot = EmptySlot();
    if (!ChooseAndHold(slot) || !wild.get(gc)) return false;
    Press();
    if (!StepUntil([&] { return pc->laser != nullptr && !pc->allCatchFX.empty(); }, 2.f)) {
        Release();
        return false;
    }
    // Keep the beam on the monster until its catch starts, then let go.
    bool started = StepUntil([&] {
        EnemyMonster* w = wild.get(gc);
        // True here just ends the wait because there is nothing left to aim at; the isCatching
        // test after Release tells this apart from a catch that started.
        if (!w || !w->node()->activeInHierarchy()) return true;
        if (gc.isCatching) return true;
        // The centre is looked up on each round, so the beam follows a moving monster. Aiming
        // steps frames, hence the second look at isCatching.
        AimBeam(monster_util::MeshCenter(w->node()));
        return gc.isCatching;
    }, 6.f);
    Release();
    if (!started || !gc.isCatching) return false;
    StepUntil([&] { return !gc.isCatching; }, maxSeconds);
    StepSeconds(0.2f);
    // The end of a catch does not say how it went; the species now in the chosen slot does.
    return slot->slot->IDMonster == id;
}

bool PlayerBot::ThrowAt(BtnChoseMonster* slot, EnemyMonster* target, float maxSeconds) {
    auto& gc = GC();
    const WildRef ref(target);
    if (!ChooseAndHold(slot)) return false;
    EnemyMonster* wild = ref.get(gc);
    if (!wild) return false;
    size_t before = gc.listPlayerMonster.size();
    Press();
    Vec3 avatar = gc.player->node()->position();
    Vec3 w = wild->node()->position();
    // With the avatar at x 0 and the wild monster at x 8, the aim is x 6, at the wild monster's
    // height.
    Vec3 aim = avatar + (w - avatar) * 0.75f;  // the ground short of the wild monster
    aim.y = w.y;
    AimCrosshair(aim);
    Release();
    // The release throws, and a longer list of the player's monsters than before the press shows
    // that the thrown one has come out.
    return StepUntil([&] { return gc.listPlayerMonster.size() > before; }, maxSeconds);
}

int PlayerBot::EvolveBar(float maxSecondsEach) {
    auto* ui = UIManager::ins;
    if (!ui || ui->currentScreen != ScreenX::SHome) return 0;
    int evolved = 0;
    // Each evolution ends the walk over the slots and starts it again from the first, so a monster
    // whose evolve button shows once more is evolved again. A full walk without an evolution ends
    // the loop.
    for (bool again = true; again;) {
        again = false;
        for (BtnChoseMonster* slot : ui->monsterView->allBallButton) {
            if (!slot->btnEvolve || !slot->btnEvolve->node()->activeInHierarchy() || slot->slot->IDMonster <= 0) continue;
            TapSlot(slot, slot->btnEvolve->node());
            // The tap had no effect, so the walk goes on to the next slot instead of waiting for a
            // sequence that has not begun.
            if (!GC().isEvolving) continue;
            // On a timeout the evolution under way is left out of the count.
            if (!StepUntil([&] { return !GC().isEvolving && ui->currentScreen == ScreenX::SHome; }, maxSecondsEach)) return evolved;
            StepSeconds(0.6f);  // home's buttons slide in
            ++evolved;
            again = true;  // the bar was loaded again
            break;
        }
    }
    return evolved;
}

// `maxSeconds` applies to each of the two waits, before and after the exchange, and the pause for
// its buttons comes on top.
bool PlayerBot::BackToHome(float maxSeconds) {
    auto* ui = UIManager::ins;
    if (!ui) return false;
    if (!StepUntil([ui] { return ui->currentScreen == ScreenX::SHome || ui->currentScreen == ScreenX::SExchange; }, maxSeconds))
        return false;
    if (ui->currentScreen == ScreenX::SExchange) {
        auto* ex = dynamic_cast<SExchange*>(ui->sExchange);
        if (!ex || !ex->btnNo) return false;
        // The buttons slide in; decline once "no" stands still (the team stays as it was).
        StepSeconds(2.8f);
        Tap(ex->btnNo->node());
        if (!StepUntil([ui] { return ui->currentScreen == ScreenX::SHome; }, maxSeconds)) return false;
    }
    return true;
}

}  // namespace autoplay
