#include "game/autoplay/autoplay.h"


#include "engine/ui/widgets.h"
#include "game/autoplay/player_bot.h"
#include "game/level/game_controller.h"
#include "game/level/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/ui/s_home.h"
#include "game/ui/s_lose.h"
#include "game/ui/s_win.h"
#include "game/ui/ui_manager.h"

namespace autoplay {

namespace {

constexpr float kStall = 300.f;

std::vector<int> BarIds() {
    std::vector<int> ids;
    if (!UIManager::ins || !UIManager::ins->monsterView) return ids;
    for (auto* slot : UIManager::ins->monsterView->allBallButton)
        if (slot->IDMonster > 0) ids.push_back(slot->IDMonster);
    return ids;
}

const char* TypeName(int kind) { return kind == 1 ? "Boss" : kind == 2 ? "SuperBoss" : "Normal"; }

// One move of a player while a level runs: answer a hint, keep a monster fighting, or catch.
void Move(PlayerBot& bot) {
    auto& gc = *GameController::ins;
    UIManager* ui = UIManager::ins;
    if (ui->currentPopup == Popup::PTutorial4) {
        for (auto* slot : ui->monsterView->allBallButton)
            if (slot->IDMonster > 0) {
                bot.Tap(slot->thisBtn ? slot->thisBtn->node() : slot->node());
                break;
            }
        bot.StepSeconds(0.7f);
        return;
    }
    if (ui->currentPopup != Popup::None) {
        bot.Press();
        bot.StepSeconds(0.1f);
        bot.Release();
        bot.StepSeconds(0.3f);
        return;
    }
    if (gc.listEnemyMonster.empty() || gc.isMoving) {
        bot.StepSeconds(0.25f);
        return;
    }
    EnemyMonster* wild = gc.listEnemyMonster.front();
    bool boss = gc.ReadInt(gc.LevelTypeRow(), 14) != 0;
    BtnChoseMonster* ready = nullptr;
    for (int id : BarIds())
        if (!ready) ready = bot.SlotWith(id);
    if (gc.listPlayerMonster.empty() && ready && gc.isPlaying) bot.ThrowAt(ready, wild);
    else if (!boss && bot.EmptySlot()) bot.Catch(wild);
    else bot.StepSeconds(0.5f);
}

}  // namespace

Result Run(engine::Scene& scene, int levels, std::function<void()> step, std::FILE* out) {
    Result r;
    PlayerBot bot(scene, step);
    if (!bot.StepUntil([] { return UIManager::ins && GameController::ins && UIManager::ins->currentScreen == ScreenX::SHome; },
                       30.f)) {
        r.stalled = true;
        return r;
    }
    bot.StepSeconds(0.5f);
    bool needPlay = true;
    while (r.won + r.lost < levels) {
        auto& gc = *GameController::ins;
        int level = gc.LevelNumber();
        int kind = gc.ReadInt(gc.LevelTypeRow(), 14);
        double start = scene.time.time;
        bool started = needPlay ? bot.StartLevel(20.f) : bot.TakeBuffAndPlay(20.f);
        if (!started && !gc.isPlaying && UIManager::ins->currentPopup == Popup::None) {
            r.stalled = true;
            return r;
        }
        bool ended = bot.StepUntil([&] {
            if (UIManager::ins->currentScreen == ScreenX::SWin || gc.isLosing) return true;
            Move(bot);
            return false;
        }, kStall);
        if (!ended) {
            r.stalled = true;
            return r;
        }
        bool won = !gc.isLosing;
        std::fprintf(out, "level=%d type=%s result=%s time=%.1f\n", level, TypeName(kind), won ? "won" : "lost",
                     scene.time.time - start);
        std::fflush(out);
        (won ? r.won : r.lost)++;
        if (won) {
            SWin* win = static_cast<SWin*>(UIManager::ins->sWin);
            bot.StepUntil([&] { return win->btnNext->interactable; }, 10.f);
            bot.Tap(win->btnNext->node());
            bot.BackToHome(10.f);
            bot.StepSeconds(0.5f);
            needPlay = true;
        } else {
            SLose* lose = static_cast<SLose*>(UIManager::ins->sLose);
            bot.StepUntil([&] {
                return UIManager::ins->currentScreen == ScreenX::SLose && lose->btnTryAgain->interactable &&
                       lose->btnTryAgain->node()->activeInHierarchy();
            }, 10.f);
            bot.StepSeconds(0.6f);
            bot.Tap(lose->btnTryAgain->node());
            needPlay = false;
        }
    }
    return r;
}

}  // namespace autoplay
