// Level 1 of the real game, from its first frame to a win, with nothing but pointer events:
// catch wild monsters into empty slots, throw a caught one at the rest, and find the bar and
// the collection again after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "engine/ui/widgets.h"
#include "game/ui/s_win.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using testing_support::GameFixture;
using testing_support::PlayerBot;
using SS = game::StaticString;

TEST(FirstLevel, PlayedToAWinByCatchingAndThrowingThenFoundAgainAfterARestart) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / "scenario-first-level";
    fs::remove_all(dir);
    std::vector<int> caught;
    {
        GameFixture g(11, dir);
        // Where the tutorial leaves a player: its first catch in the bar and the collection.
        g.SetInt(SS::checkFirstTimePlay, 0);
        g.SetInt(SS::saveLevel, 1);
        {
            auto& gc = g.gc();
            MonsterInfo* first = gc.FindMonster(1);
            UIManager::ins->monsterView->AddMonsterToBtn(first->monsterName, 1, first->avatar[0],
                                                         UIManager::ins->monsterView->allBallButton[1]);
            gc.SaveMonsterView();
            gc.SaveMonsterCollection(1);
        }
        caught.push_back(1);
        PlayerBot bot(g);
        g.ts().Step(3);
        auto& gc = g.gc();
        ASSERT_FALSE(gc.listEnemyMonster.empty());
        ASSERT_TRUE(bot.StartLevel());

        // Until the level is won: keep a caught monster fighting on the map, and catch the
        // wild ones with free slots meanwhile.
        bool won = g.ts().StepUntil([&] {
            if (UIManager::ins->currentScreen == ScreenX::SWin) return true;
            if (gc.listEnemyMonster.empty() || !gc.isPlaying) return false;
            EnemyMonster* wild = gc.listEnemyMonster.front();
            BtnChoseMonster* ready = nullptr;
            for (int id : caught)
                if (!ready) ready = bot.SlotWith(id);
            if (gc.listPlayerMonster.empty() && ready) {
                bool ok = bot.ThrowAt(ready, wild);
                if (std::getenv("VELMORA_SCENARIO_TRACE")) std::fprintf(stderr, "t=%.1f throw -> %d\n", g.scene().time.time, ok);
            } else if (bot.EmptySlot()) {
                int id = wild->info->ID;
                bool ok = bot.Catch(wild);
                if (std::getenv("VELMORA_SCENARIO_TRACE"))
                    std::fprintf(stderr, "t=%.1f catch %d -> %d (wild %zu)\n", g.scene().time.time, id, ok, gc.listEnemyMonster.size());
                if (ok) caught.push_back(id);
            } else {
                g.ts().StepSeconds(0.5f);
            }
            return false;
        }, 150.f);
        ASSERT_TRUE(won) << "no win; wild left " << gc.listEnemyMonster.size() << ", losing " << gc.isLosing << " at " << g.scene().time.time << " s, caught " << caught.size();
        EXPECT_FALSE(gc.isLosing);
        EXPECT_GE(caught.size(), 1u);
        // Next, once the glove's progress has filled: the level goes up and home comes back.
        SWin* win = static_cast<SWin*>(UIManager::ins->sWin);
        ASSERT_TRUE(g.ts().StepUntil([&] { return win->btnNext->interactable; }, 5.f));
        bot.Tap(win->btnNext->node());
        EXPECT_TRUE(g.ts().StepUntil([&] { return UIManager::ins->currentScreen == ScreenX::SHome; }, 3.f));
        EXPECT_EQ(g.GetInt(SS::saveLevel), 2);
    }
    // A restart on the same data folder: the caught monsters are in the collection and the bar.
    GameFixture again(12, dir);
    again.ts().Step(2);
    auto collection = again.gc().LoadMonsterCollection();
    for (int id : caught) EXPECT_NE(std::find(collection.begin(), collection.end(), id), collection.end()) << id;
    std::vector<int> inBar;
    for (auto* slot : UIManager::ins->monsterView->allBallButton) inBar.push_back(slot->slot->IDMonster);
    for (int id : caught) EXPECT_NE(std::find(inBar.begin(), inBar.end(), id), inBar.end()) << id;
    EXPECT_EQ(again.GetInt(SS::saveLevel), 2);
}
