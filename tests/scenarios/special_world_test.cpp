// A special world on the real main scene with pointer events only, played after a main-line
// level: what its end reports and what the player is shown when a wild monster gets through.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/services/send_event_manager.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/ui/danger_warning.h"
#include "game/ui/s_home.h"
#include "game/ui/s_lose.h"
#include "game/ui/s_ingame.h"
#include "game/ui/s_win.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using testing_support::GameFixture;
using testing_support::PlayerBot;
using SS = game::StaticString;

namespace {

std::string Text(const AnalyticsEvent& e, size_t i) { return std::get<std::string>(e.parameters.at(i).second); }
int Int(const AnalyticsEvent& e, size_t i) { return std::get<int>(e.parameters.at(i).second); }

engine::Node* HomeButton(const char* name) {
    SHome* home = UIManager::ins->home();
    engine::Node* b = home->groupLeftBtn->node()->Find(name);
    return b ? b : home->groupRightBtn->node()->Find(name);
}

}  // namespace

TEST(SpecialWorld, ALossIsWarnedOfNamesTheMonsterAndReportsTheLastStartedLevel) {
    // Level 8 is a normal level and level 9 a boss level: winning 8 loads 9 behind home.
    GameFixture g(41);
    g.SetInt(SS::checkFirstTimePlay, 0);
    g.SetInt(SS::saveLevel, 8);
    g.gc().SaveMonsterCollection(1);
    PlayerBot bot(g);
    g.ts().Step(2);
    ASSERT_EQ(g.gc().LevelKind(9), 1);

    ASSERT_TRUE(bot.StartLevel(20.f));
    SIngame* hud = UIManager::ins->ingame();
    ASSERT_TRUE(bot.StepUntil([&] { return hud->btnSkip->node()->activeInHierarchy(); }, 3.f));
    bot.Tap(hud->btnSkip->node());
    ASSERT_TRUE(bot.StepUntil([] { return UIManager::ins->currentScreen == ScreenX::SWin; }, 15.f));
    auto* win = static_cast<SWin*>(UIManager::ins->sWin);
    ASSERT_TRUE(bot.StepUntil([&] { return win->btnNext->interactable; }, 10.f));
    bot.Tap(win->btnNext->node());
    ASSERT_TRUE(bot.BackToHome());
    ASSERT_EQ(g.GetInt(SS::saveLevel), 9);

    // The grass world, lost: nothing is thrown, so a wild monster walks up and strikes.
    bot.Tap(HomeButton("btnGrassMap"));
    ASSERT_TRUE(bot.StepUntil([&] { return g.gc().isInSpecialWorld && g.gc().isPlaying; }, 3.f));
    // A warning before the strike: the red edge comes as a wild monster walks up and pulses
    // once one is within reach, with the alarm sound; nothing shows while they are far.
    DangerWarning* warn = hud->dangerWarning;
    ASSERT_NE(warn, nullptr);
    EXPECT_EQ(warn->vignette->color.a, 0.f);
    std::set<std::string> wild;
    bool warned = false;
    float strongest = 0.f;
    ASSERT_TRUE(bot.StepUntil([&] {
        for (EnemyMonster* m : g.gc().listEnemyMonster) wild.insert(m->info->monsterName);
        warned |= warn->warning();
        strongest = std::max(strongest, warn->vignette->enabled() ? warn->vignette->color.a : 0.f);
        return g.gc().isLosing;
    }, 120.f));
    EXPECT_TRUE(warned);
    EXPECT_GT(strongest, 0.5f);
    EXPECT_GE(warn->alarms(), 1);
    EXPECT_EQ(warn->sound, "Danger");
    // The lose screen says who got through.
    auto* lose = static_cast<SLose*>(UIManager::ins->sLose);
    ASSERT_TRUE(bot.StepUntil([] { return UIManager::ins->currentScreen == ScreenX::SLose; }, 3.f));
    EXPECT_EQ(lose->txtTitle->text, "LEVEL FAILED");
    EXPECT_TRUE(wild.count(g.gc().reachedBy)) << g.gc().reachedBy;
    EXPECT_TRUE(lose->txtReached->node()->activeInHierarchy());
    EXPECT_EQ(lose->txtReached->text, g.gc().reachedBy + " reached you!");
    EXPECT_FALSE(warn->node()->activeInHierarchy()) << "the warning goes with the field";
    const AnalyticsEvent& e = LevelFinish::analyticsEvent;
    ASSERT_EQ(e.nameEvent, "level_finish");
    EXPECT_EQ(Text(e, 0), "Normal");
    EXPECT_EQ(Text(e, 1), "Normal") << "the type of level 8, the last one started";
    EXPECT_EQ(Int(e, 2), 8);
    EXPECT_EQ(Text(e, 3), "Lose");
}
