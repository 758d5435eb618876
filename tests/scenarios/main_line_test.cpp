// Levels 1 to 4 of the main line through the real screens, with pointer events only — home,
// buff cards, throws and catches, the boss level's rounds, next on the win screen — then a
// restart that finds level 5 on the home screen with the bar and the collection intact.
#include <gtest/gtest.h>

#include "game/autoplay/autoplay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/ui/s_home.h"
#include "game/ui/s_lose.h"
#include "game/ui/s_win.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using testing_support::GameFixture;
using testing_support::PlayerBot;
using SS = game::StaticString;

namespace {

std::vector<int> BarIds() {
    std::vector<int> ids;
    for (auto* slot : UIManager::ins->monsterView->allBallButton)
        if (slot->slot->IDMonster > 0) ids.push_back(slot->slot->IDMonster);
    return ids;
}

// Plays the level on screen from PLAY to the win screen and taps next; false on a loss.
bool PlayOneLevel(GameFixture& g, PlayerBot& bot, bool trace) {
    auto& gc = g.gc();
    if (!bot.StartLevel(20.f)) return false;
    for (int attempt = 0;; ++attempt) {
    bool ended = g.ts().StepUntil([&] {
        if (UIManager::ins->currentScreen == ScreenX::SWin || gc.isLosing) return true;
        if (!gc.isPlaying || gc.listEnemyMonster.empty()) return false;
        autoplay::Move(bot);
        return false;
    }, 240.f);
    if (trace) std::fprintf(stderr, "  end: ended %d losing %d screen %d wild %zu t=%.1f\n", int(ended), int(gc.isLosing),
                            int(UIManager::ins->currentScreen), gc.listEnemyMonster.size(), g.scene().time.time);
    if (!ended) return false;
    if (gc.isLosing) {
        // Lost: try again from the lose screen, as a player would.
        if (attempt >= 8) return false;
        SLose* lose = static_cast<SLose*>(UIManager::ins->sLose);
        if (!g.ts().StepUntil([&] { return UIManager::ins->currentScreen == ScreenX::SLose && lose->btnTryAgain->interactable &&
                                           lose->btnTryAgain->node()->activeInHierarchy(); }, 8.f))
            return false;
        g.ts().StepSeconds(0.6f);
        bot.Tap(lose->btnTryAgain->node());
        if (!bot.TakeBuffAndPlay()) return false;
        continue;
    }
    break;
    }
    SWin* win = static_cast<SWin*>(UIManager::ins->sWin);
    if (!g.ts().StepUntil([&] { return win->btnNext->interactable; }, 6.f)) return false;
    bot.Tap(win->btnNext->node());
    return bot.BackToHome();
}

}  // namespace

TEST(MainLine, LevelsOneToFourThenARestartFindsLevelFive) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / "scenario-main-line";
    fs::remove_all(dir);
    bool trace = std::getenv("VELMORA_SCENARIO_TRACE") != nullptr;
    std::vector<int> bar, collection;
    {
        GameFixture g(31, dir);
        g.SetInt(SS::checkFirstTimePlay, 0);  // the tutorial's first catch is in the bar
        g.SetInt(SS::saveLevel, 1);
        MonsterInfo* first = g.gc().FindMonster(1);
        UIManager::ins->monsterView->AddMonsterToBtn(first->monsterName, 1, first->avatar[0],
                                                     UIManager::ins->monsterView->allBallButton[1]);
        g.gc().SaveMonsterView();
        g.gc().SaveMonsterCollection(1);
        PlayerBot bot(g);
        g.ts().Step(3);
        for (int level = 1; level <= 4; ++level) {
            SCOPED_TRACE(level);
            ASSERT_EQ(g.GetInt(SS::saveLevel), level);
            ASSERT_TRUE(PlayOneLevel(g, bot, trace)) << "level " << level << " was not won";
        }
        EXPECT_EQ(g.GetInt(SS::saveLevel), 5);
        bar = BarIds();
        collection = g.gc().LoadMonsterCollection();
    }
    GameFixture again(32, dir);
    again.ts().Step(3);
    EXPECT_EQ(again.GetInt(SS::saveLevel), 5);
    EXPECT_EQ(UIManager::ins->currentScreen, ScreenX::SHome);
    auto* label = UIManager::ins->home()->txtCurrentLevel;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "5");
    EXPECT_EQ(BarIds(), bar);
    EXPECT_EQ(again.gc().LoadMonsterCollection(), collection);
}
