/*
 * Plays levels by turning what the game shows into one small decision at a time and carrying each
 * out through a PlayerBot. Run owns the loop: it waits for home, starts a level, calls Move until
 * the level is won or being lost, records the attempt, then leaves through the win or lose screen.
 * Move keeps no state between calls; it reads the level's lists afresh, picks a target and a slot,
 * and lets the bot's gestures advance game time. The UIManager and GameController singletons are
 * the shared state, so both must exist before Move is called. When a level does not end in time,
 * ReportStall prints that state before Run gives up.
 */
#include "game/autoplay/autoplay.h"

#include <algorithm>
#include <chrono>

#include "engine/anim/animator.h"
#include "engine/nav/nav_graph.h"
#include "engine/nav/path_agent.h"
#include "engine/ui/widgets.h"
#include "game/autoplay/player_bot.h"
#include "game/autoplay/strategy.h"
#include "game/monsters/player_monster.h"
#include "game/player/boss_controller.h"
#include "game/player/player_controller.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/ui/s_home.h"
#include "game/ui/s_lose.h"
#include "game/ui/s_win.h"
#include "game/ui/ui_manager.h"

namespace autoplay {

namespace {

// Ids come in bar order, and a species held twice is listed twice. An absent bar gives an empty
// list, the same answer as a bar without monsters.
std::vector<int> BarIds() {
    std::vector<int> ids;
    if (!UIManager::ins || !UIManager::ins->monsterView) return ids;
    for (auto* slot : UIManager::ins->monsterView->allBallButton)
        if (slot->slot->IDMonster > 0) ids.push_back(slot->slot->IDMonster);
    return ids;
}

const char* TypeName(int kind) { return kind == 1 ? "Boss" : kind == 2 ? "SuperBoss" : "Normal"; }

// Sums the species' full health, not what the monsters have left, so damage taken in the level
// does not lower the figure. An id that FindMonster does not know still counts in barSize but adds
// no health.
void MeasureBar(Attempt& a) {
    a.barSize = 0;
    a.barHealth = 0.0;
    for (int id : BarIds()) {
        ++a.barSize;
        if (MonsterInfo* info = GameController::ins->FindMonster(id)) a.barHealth += info->maxHealth;
    }
}

}  // namespace

// Makes one decision and returns, so that Run can check for the level's end between moves. The
// early branches step some frames themselves; without that, waiting would not bring the game any
// further.
int Move(PlayerBot& bot) {
    auto& gc = *GameController::ins;
    UIManager* ui = UIManager::ins;
    // This hint is answered by tapping the first occupied slot, so it must be tested before the
    // general popup case, which would merely touch the play area.
    if (ui->currentPopup == Popup::PTutorial4) {
        for (auto* slot : ui->monsterView->allBallButton)
            if (slot->slot->IDMonster > 0) {
                bot.Tap(slot->thisBtn ? slot->thisBtn->node() : slot->node());
                break;
            }
        bot.StepSeconds(0.7f);
        return 0;
    }
    // Other popups get a short press in the middle of the play area, held for 0.1 s, and then 0.3
    // s to react before the next move looks again.
    if (ui->currentPopup != Popup::None) {
        bot.Press();
        bot.StepSeconds(0.1f);
        bot.Release();
        bot.StepSeconds(0.3f);
        return 0;
    }
    if (gc.listEnemyMonster.empty() || gc.isMoving) {
        bot.StepSeconds(0.25f);
        return 0;
    }
    // The wild monster nearest the avatar is the one to answer first.
    engine::Vec3 avatar = gc.player->node()->position();
    EnemyMonster* wild = gc.listEnemyMonster.front();
    for (EnemyMonster* e : gc.listEnemyMonster)
        if (glm::distance(e->node()->position(), avatar) < glm::distance(wild->node()->position(), avatar)) wild = e;
    bool boss = gc.LevelKind() != 0;
    // Measured before the recall below, which may take frames, so it describes the moment the
    // target was chosen.
    bool close = glm::distance(wild->node()->position(), avatar) < 12.f;
    // A monster nearly beaten comes back to the bar whole, to be thrown again. That takes taps,
    // and frames in which the chosen wild monster may have gone: then choose again.
    bot.RecallHurt();
    // The search compares pointers and reads nothing through `wild`, which may no longer exist by
    // now. Returning 0 makes the next call choose again from the current list.
    if (std::find(gc.listEnemyMonster.begin(), gc.listEnemyMonster.end(), wild) == gc.listEnemyMonster.end()) return 0;
    // The strongest monster in the bar goes out first.
    BtnChoseMonster* ready = nullptr;
    // SlotWith returns null for a monster that is dead or already out, which drops it from the
    // choice. On equal power the earlier slot stays.
    for (int id : BarIds())
        if (BtnChoseMonster* s = bot.SlotWith(id); s && (!ready || Power(gc, id) > Power(gc, ready->slot->IDMonster))) ready = s;
    // The catch goes for the wild monster that ends strongest.
    EnemyMonster* prize = nullptr;
    // Monsters already being caught are passed over. FinalPower is compared instead of Power
    // because a caught monster is kept beyond this level. `prize` stays null when nothing is left
    // to catch.
    for (EnemyMonster* e : gc.listEnemyMonster)
        if (!e->info->isCatching && (!prize || FinalPower(gc, e->info->ID) > FinalPower(gc, prize->info->ID))) prize = e;
    // A monster out to fight first; more of them while wild monsters outnumber them and one comes
    // close (catching takes a while, and a boss level has nothing to catch).
    size_t mine = gc.listPlayerMonster.size(), wilds = gc.listEnemyMonster.size();
    // With 1 monster out against 3 wild ones, another is sent if the nearest is within 12 units or
    // the level is a boss level; otherwise the move is free for a catch. With 3 out against 3,
    // none is sent.
    bool send = mine == 0 || ((boss || close) && mine < wilds);
    if (send && ready && gc.isPlaying) bot.ThrowAt(ready, wild);
    else if (!boss && prize && bot.EmptySlot() && !(close && mine == 0)) return bot.Catch(prize) ? 1 : 0;
    else bot.StepSeconds(0.5f);
    return 0;
}

namespace {

// What a stalled level looks like, so that a stall can be told from a slow fight.
void ReportStall(std::FILE* err) {
    auto& gc = *GameController::ins;
    UIManager* ui = UIManager::ins;
    // Falls back to the origin without a player, so distances in the report are then measured from
    // there. Elsewhere in the report -1 stands for an absent boss or path agent.
    engine::Vec3 avatar = gc.player ? gc.player->node()->position() : engine::Vec3(0.f);
    std::fprintf(err,
                 "stall: level=%d kind=%d screen=%d popup=%d playing=%d moving=%d losing=%d catching=%d buff=%d "
                 "winChecked=%d evolving=%d balls=%zu boss=%d/%d\n",
                 gc.LevelNumber(), gc.LevelKind(), int(ui->currentScreen), int(ui->currentPopup),
                 gc.isPlaying, gc.isMoving, gc.isLosing, gc.isCatching, gc.isChoosingBuff, gc.winChecked, gc.isEvolving,
                 gc.listBallSpawned.size(), gc.currentBoss ? gc.currentBoss->bossRound : -1,
                 gc.currentBoss ? gc.currentBoss->maxRound : -1);
    std::fprintf(err, "  avatar at (%.1f %.1f %.1f)\n", avatar.x, avatar.y, avatar.z);
    for (EnemyMonster* e : gc.listEnemyMonster) {
        engine::Vec3 p = e->node()->position();
        if (gc.pathGraph) {
            // The path is worked out anew from the wild monster to the avatar, not read from its
            // agent. Comparing its end with the avatar's position, and the velocity with zero,
            // tells an unreachable avatar from a monster that merely stands still.
            std::vector<engine::Vec3> corners;
            bool found = gc.pathGraph->FindPath(p, avatar, corners);
            engine::Vec3 end = corners.empty() ? p : corners.back();
            std::fprintf(err, "  path found=%d corners=%zu ends at (%.1f %.1f %.1f) velocity %.2f\n", found, corners.size(),
                         end.x, end.y, end.z, e->pathAgent ? glm::length(e->pathAgent->velocity()) : -1.f);
        }
        engine::Node* t = e->target();
        std::fprintf(err,
                     "  wild %d at (%.1f %.1f %.1f) health %.0f/%.0f avatar %.1f away (scan %.1f) state=%d anim=%s reach=%.2f "
                     "target=%s onMesh=%d speed=%.2f\n",
                     e->info->ID, p.x, p.y, p.z, e->info->health, e->info->maxHealth, glm::distance(p, avatar),
                     e->info->scanPlayerZone, int(e->enemyState),
                     e->info->animator ? e->info->animator->currentStateName().c_str() : "-", e->Reach(),
                     t ? t->name().c_str() : "none", e->pathAgent && e->pathAgent->isOnMesh(),
                     e->pathAgent ? e->pathAgent->maxSpeed : -1.f);
    }
    for (PlayerMonster* m : gc.listPlayerMonster) {
        engine::Vec3 p = m->node()->position();
        engine::Node* t = m->pathDestination.get();
        std::fprintf(err, "  mine %d at (%.1f %.1f %.1f) health %.0f/%.0f state=%d anim=%s target=%s onMesh=%d slot=%d\n",
                     m->info->ID, p.x, p.y, p.z, m->info->health, m->info->maxHealth, int(m->playerMonsterState),
                     m->info->animator ? m->info->animator->currentStateName().c_str() : "-", t ? t->name().c_str() : "none",
                     m->pathAgent && m->pathAgent->isOnMesh(), m->btnControllThisMonster != nullptr);
    }
    for (auto* slot : ui->monsterView->allBallButton)
        if (slot->slot->IDMonster > 0)
            std::fprintf(err, "  slot %d dead=%d out=%d\n", slot->slot->IDMonster, slot->IsDead(), slot->slot->monsterSpawned != nullptr);
}

}  // namespace

// Each pass of the loop is one attempt. `needPlay` carries the way in to the next pass: true after
// a win, which leads back through home, and false after a loss, where try again starts the level
// directly.
Result Run(engine::Scene& scene, int levels, std::function<void()> step, std::FILE* out, const RunOptions& options) {
    Result r;
    PlayerBot bot(scene, step);
    if (!bot.StepUntil([] { return UIManager::ins && GameController::ins && UIManager::ins->currentScreen == ScreenX::SHome; },
                       30.f)) {
        r.stalled = true;
        return r;
    }
    bot.StepSeconds(0.5f);
    bool needPlay = true;
    int levelsDone = 0, triesHere = 0;
    // With `levels` at 3, two wins and one loss end the run when plays are counted, but not when
    // levels are counted, since levelsDone is then still 2.
    auto done = [&] { return options.countLevels ? levelsDone >= levels : r.won + r.lost >= levels; };
    while (!done()) {
        auto& gc = *GameController::ins;
        if (needPlay) bot.PrepareAtHome();  // outside the level's time
        Attempt a;
        // Level and kind are read before play starts, so the report describes the level played
        // even if a win changes the current one.
        a.level = gc.LevelNumber();
        int kind = gc.LevelKind();
        a.type = gc.tutorialLevel != 0 ? "Tutorial" : TypeName(kind);
        double start = scene.time.time;
        auto wallStart = std::chrono::steady_clock::now();
        // Closes the attempt on each way out, so onAttempt also hears of a stalled one, although
        // no line for it goes to `out`. The bar is measured here, with this attempt's catches
        // already on it.
        auto finish = [&](const char* result) {
            a.result = result;
            a.gameSeconds = scene.time.time - start;
            a.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            MeasureBar(a);
            if (options.onAttempt) options.onAttempt(a);
        };
        bool started = needPlay ? bot.StartLevel(20.f) : bot.TakeBuffAndPlay(20.f);
        // A failed start is not a stall while a popup is open or play has begun after all: Move
        // knows how to answer popups, so the loop below gets its chance.
        if (!started && !gc.isPlaying && UIManager::ins->currentPopup == Popup::None) {
            finish("stalled");
            r.stalled = true;
            return r;
        }
        // The condition does the playing: each check that finds no end makes one Move, which steps
        // frames of its own. The time limit is looked at between moves, so a long catch can run
        // somewhat past stallSeconds.
        bool ended = bot.StepUntil([&] {
            if (UIManager::ins->currentScreen == ScreenX::SWin || gc.isLosing) return true;
            a.caught += Move(bot);
            return false;
        }, options.stallSeconds);
        if (!ended) {
            ReportStall(stderr);
            finish("stalled");
            r.stalled = true;
            return r;
        }
        // The loss flag decides, not the screen: the wait above ends as soon as isLosing is set,
        // which can be before the lose screen shows.
        bool won = !gc.isLosing;
        finish(won ? "won" : "lost");
        std::fprintf(out, "level=%d type=%s result=%s time=%.1f\n", a.level, a.type.c_str(), a.result.c_str(), a.gameSeconds);
        std::fflush(out);
        (won ? r.won : r.lost)++;
        triesHere = won ? 0 : triesHere + 1;
        if (won) ++levelsDone;
        // With maxTries 3, the third loss in a row on a level ends the run here, already counted
        // in `lost` and printed. A win in between sets the count back to 0.
        if (options.countLevels && options.maxTries > 0 && triesHere >= options.maxTries) {
            r.stuck = true;
            return r;
        }
        if (won) {
            SWin* win = static_cast<SWin*>(UIManager::ins->sWin);
            bot.StepUntil([&] { return win->btnNext->interactable; }, 10.f);
            bot.Tap(win->btnNext->node());
            bot.BackToHome(10.f);
            bot.StepSeconds(0.5f);
            needPlay = true;
        } else {
            SLose* lose = static_cast<SLose*>(UIManager::ins->sLose);
            // The attempt ended at isLosing, so the lose screen may still be on its way; its
            // button must be both enabled and visible before the tap means anything.
            bot.StepUntil([&] {
                return UIManager::ins->currentScreen == ScreenX::SLose && lose->btnTryAgain->interactable &&
                       lose->btnTryAgain->node()->activeInHierarchy();
            }, 10.f);
            bot.StepSeconds(0.6f);
            bot.Tap(lose->btnTryAgain->node());
            // The next pass skips PrepareAtHome and StartLevel, because the tap leads straight to
            // the buff choice or to play.
            needPlay = false;
        }
    }
    return r;
}

}  // namespace autoplay
