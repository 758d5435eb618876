/*
 * Drives the game through its own interface: a PlayerBot taps nodes found by path, then steps the
 * scene until the expected screen or popup shows. Control runs from home, through the tutorial on
 * a fresh install, to the arena lobby, then loops over battle, result screen and lobby again. The
 * singletons' current screen and popup are the shared state that tells each step whether the last
 * one worked. A failed step ends the run with `stalled` set, keeping the wins and losses counted
 * so far.
 */
#include "game/autoplay/arena_autoplay.h"

#include <memory>

#include "engine/store/preference_store.h"
#include "engine/ui/widgets.h"
#include "game/autoplay/player_bot.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/ui/p_change_info.h"
#include "game/ui/s_arena.h"
#include "game/ui/s_home.h"
#include "game/ui/s_lose.h"
#include "game/ui/s_win.h"
#include "game/ui/ui_manager.h"

namespace autoplay {

namespace {

using SS = game::StaticString;
// Limits only the wait for a match to end; the screen and popup waits have their own, much shorter
// limits.
constexpr float kStall = 300.f;

UIManager& Ui() { return *UIManager::ins; }
GameController& GC() { return *GameController::ins; }
// Without a preference store the value reads as 0.
int Pref(const std::string& key) { return GC().prefs ? GC().prefs->GetInt(key) : 0; }

// A null screen gives null, so one test covers both a missing screen and a missing node.
engine::Node* Find(UIController* screen, const char* path) { return screen ? screen->node()->Find(path) : nullptr; }

// The button may sit in either column, so the right one is searched first, then the left. Running
// out of time on its activation is not a failure by itself: the tap still follows, and the last
// wait decides.
bool OpenLobby(PlayerBot& bot) {
    SHome* home = Ui().home();
    if (!home) return false;
    engine::Node* arena = home->groupRightBtn->node()->Find("btnArena");
    if (!arena) arena = home->groupLeftBtn->node()->Find("btnArena");
    if (!arena) return false;
    bot.StepUntil([&] { return arena->activeInHierarchy(); }, 3.f);
    bot.StepSeconds(0.6f);  // the columns slide in
    bot.Tap(arena);
    return bot.StepUntil([] { return Ui().currentScreen == ScreenX::SArena; }, 3.f);
}

// The editor, opened from the card, takes every monster of the bar (up to five) and saves.
bool FillTeam(PlayerBot& bot) {
    bot.StepSeconds(0.6f);
    engine::Node* edit = Find(Ui().sArena, "imgBG/Card/btnChangeInfo");
    if (!edit) return false;
    bot.Tap(edit);
    if (!bot.StepUntil([] { return Ui().currentPopup == Popup::PChangeInfo; }, 2.f)) return false;
    bot.StepSeconds(0.5f);
    // Slots with no monster (ID 0 or below) are skipped; the loop itself does not count to five.
    for (BtnChoseMonster* b : Ui().monsterView->allBallButton)
        if (b->slot->IDMonster > 0 && b->thisBtn) bot.Tap(b->thisBtn->node());
    engine::Node* save = Find(Ui().pChangeInfo, "imgBG/btnSaveChange");
    if (!save) return false;
    bot.Tap(save);
    return bot.StepUntil([] { return Ui().currentPopup == Popup::None; }, 2.f);
}

}  // namespace

Result RunArena(engine::Scene& scene, int matches, std::function<void()> step, std::FILE* out) {
    Result r;
    PlayerBot bot(scene, step);
    // The pointer tests must come first, because Ui() dereferences the singleton, which may not
    // exist yet.
    if (!bot.StepUntil([] { return UIManager::ins && GameController::ins && Ui().currentScreen == ScreenX::SHome; }, 30.f)) {
        r.stalled = true;
        return r;
    }
    bot.StepSeconds(0.5f);
    if (SHome::IsFirstPlay()) {
        // A fresh install: the tutorial comes first, and gives the bar its first monster.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> quiet(std::fopen("/dev/null", "w"), std::fclose);
        // The tutorial's report goes to the null device so that `out` gets match lines only; if
        // that cannot be opened, `out` is used. Its wins and losses are not added to `r`.
        Result tutorial = Run(scene, 1, step, quiet ? quiet.get() : out);
        if (tutorial.stalled) {
            r.stalled = true;
            return r;
        }
        bot.StepSeconds(0.5f);
    }
    if (!OpenLobby(bot)) {
        r.stalled = true;
        return r;
    }
    for (int k = 1; k <= matches; ++k) {
        // The editor opens only when CheckBattle() is false, and this is asked again before each
        // match.
        if (!SArena::CheckBattle() && !FillTeam(bot)) {
            r.stalled = true;
            return r;
        }
        bot.StepSeconds(0.6f);
        double start = scene.time.time;
        bot.Tap(Find(Ui().sArena, "imgBG/btnBattle"));
        // The match plays itself once both teams are thrown: the player watches it through,
        // now and then turning by a drag to the wild monster in front.
        double nextLook = scene.time.time + 12.0;
        // The condition also plays: it returns true on a result screen, and otherwise may make a
        // look and return false to keep waiting. With the wait starting at 100 s, the first look
        // comes at 112 s or later; one made at 113 s allows the next from 117 s.
        bool ended = bot.StepUntil([&] {
            if (Ui().currentScreen == ScreenX::SWin || Ui().currentScreen == ScreenX::SLose) return true;
            auto& gc = GC();
            if (scene.time.time >= nextLook && gc.isPlaying && !gc.isMoving && !gc.listEnemyMonster.empty()) {
                nextLook = scene.time.time + 4.0;
                bot.Press();
                bot.AimCrosshair(gc.listEnemyMonster.front()->node()->position());
                bot.Release();
            }
            return false;
        }, kStall);
        if (!ended) {
            r.stalled = true;
            return r;
        }
        // Read before the exit tap, since the current screen is the lobby again by the time the
        // result is counted and printed.
        bool won = Ui().currentScreen == ScreenX::SWin;
        float seconds = float(scene.time.time - start);
        if (won) {
            SWin* win = static_cast<SWin*>(Ui().sWin);
            bot.StepUntil([&] { return win->btnNext->interactable; }, 10.f);
            bot.Tap(win->btnNext->node());
        } else {
            SLose* lose = static_cast<SLose*>(Ui().sLose);
            engine::Node* giveUp = lose->node()->Find("groupBtn/btnNo");
            bot.StepSeconds(0.8f);  // the buttons slide in
            if (giveUp) bot.Tap(giveUp);
        }
        // A match is counted and printed only once the lobby is back, so one that stalls here
        // appears in neither.
        if (!bot.StepUntil([] { return Ui().currentScreen == ScreenX::SArena; }, 10.f)) {
            r.stalled = true;
            return r;
        }
        (won ? r.won : r.lost)++;
        std::fprintf(out, "match=%d result=%s rank=%d points=%d time=%.1f\n", k, won ? "won" : "lost", Pref(SS::saveArenaRank),
                     Pref(SS::saveArenaPoint), seconds);
        // Flushed per match, so finished lines are already written if a later match hangs.
        std::fflush(out);
    }
    return r;
}

}  // namespace autoplay
