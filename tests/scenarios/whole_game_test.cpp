// Whole plays on the real content: ten levels in a row by the built-in player, leaving a level
// from the HUD, and a restart in the middle of a level.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/render/components.h"
#include "engine/ui/widgets.h"
#include "game/autoplay/autoplay.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/ui/s_home.h"
#include "game/ui/s_ingame.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using testing_support::GameFixture;
using testing_support::PlayerBot;
using SS = game::StaticString;

namespace {
std::vector<int> BarIds() {
    std::vector<int> ids;
    for (auto* slot : UIManager::ins->monsterView->allBallButton) ids.push_back(slot->slot->IDMonster);
    return ids;
}
}  // namespace

TEST(WholeGame, TenLevelsInARowFromAFreshInstallIncludingBossLevels) {
    GameFixture g(1);
    std::FILE* out = std::tmpfile();
    auto r = autoplay::Run(g.scene(), 10, [&] { g.ts().Step(); }, out);
    EXPECT_FALSE(r.stalled);
    EXPECT_EQ(r.won + r.lost, 10);
    EXPECT_GE(r.won, 7);
    std::rewind(out);
    char line[256];
    int boss = 0, lines = 0;
    while (std::fgets(line, sizeof line, out)) {
        ++lines;
        if (std::string(line).find("type=Boss") != std::string::npos) ++boss;
    }
    std::fclose(out);
    EXPECT_EQ(lines, 10);
    EXPECT_GE(boss, 1);
    EXPECT_GT(g.GetInt(SS::saveLevel), 3);
}

// Effects end: a long run leaves no particle system emitting or showing once its moment is over.
TEST(WholeGame, ThirtyLevelsLeaveOnlyAHandfulOfParticleEffectsAlive) {
    GameFixture g(5);
    auto live = [&] {
        int n = 0;
        for (auto* ps : g.scene().FindObjectsOfType<engine::ParticleSystem>()) n += ps->IsAlive();
        return n;
    };
    int most = 0, frames = 0;
    std::FILE* out = std::tmpfile();
    auto r = autoplay::Run(g.scene(), 30, [&] {
        g.ts().Step();
        if (++frames % 30 == 0) most = std::max(most, live());
    }, out);
    std::fclose(out);
    ASSERT_FALSE(r.stalled);
    g.ts().StepSeconds(3.f);  // home, after the last level
    EXPECT_LE(most, 40);  // a fight's worth of shots, bursts and trails at a time
    EXPECT_LE(live(), 2);
}

TEST(WholeGame, LeavingALevelFromTheHudReturnsHomeWithTheLevelReady) {
    GameFixture g(2);
    g.SetInt(SS::checkFirstTimePlay, 0);
    g.SetInt(SS::saveLevel, 2);
    PlayerBot bot(g);
    g.ts().Step(3);
    ASSERT_TRUE(bot.StartLevel(20.f));
    g.ts().StepSeconds(1.f);
    bot.Tap(UIManager::ins->ingame()->btnBack->node());
    ASSERT_TRUE(g.ts().StepUntil([] { return UIManager::ins->currentScreen == ScreenX::SHome; }, 3.f));
    auto& gc = g.gc();
    EXPECT_FALSE(gc.isPlaying);
    EXPECT_EQ(g.GetInt(SS::saveLevel), 2);  // leaving costs nothing
    EXPECT_FALSE(gc.listEnemyMonster.empty());  // the level is loaded again, waiting for PLAY
    ASSERT_TRUE(bot.StartLevel(20.f));  // and can be played again
}

TEST(WholeGame, ARestartInTheMiddleOfALevelLosesNothingSaved) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / "scenario-restart-mid-level";
    fs::remove_all(dir);
    std::vector<int> bar, collection;
    {
        GameFixture g(3, dir);
        g.SetInt(SS::checkFirstTimePlay, 0);
        g.SetInt(SS::saveLevel, 4);
        PlayerBot bot(g);
        g.ts().Step(3);
        ASSERT_TRUE(bot.StartLevel(20.f));
        auto& gc = g.gc();
        ASSERT_FALSE(gc.listEnemyMonster.empty());
        ASSERT_TRUE(bot.Catch(gc.listEnemyMonster.front()));  // saved at once
        g.ts().StepSeconds(0.5f);
        bar = BarIds();
        collection = gc.LoadMonsterCollection();
    }  // the game goes away mid-level, as when the window is closed
    GameFixture again(4, dir);
    again.ts().Step(3);
    EXPECT_EQ(again.GetInt(SS::saveLevel), 4);
    EXPECT_EQ(UIManager::ins->currentScreen, ScreenX::SHome);
    EXPECT_EQ(BarIds(), bar);
    EXPECT_EQ(again.gc().LoadMonsterCollection(), collection);
}

// A level that can never end (here every wild monster is held as if being caught, so nothing
// fights it and it cannot be caught) ends the run as stalled after the given game time.
TEST(WholeGame, ALevelThatCannotEndStopsTheRunAsStalled) {
    GameFixture g(1);
    g.SetInt(SS::checkFirstTimePlay, 0);
    std::FILE* out = std::tmpfile();
    autoplay::RunOptions options;
    options.stallSeconds = 20.f;
    double playedFrom = -1.0;
    auto r = autoplay::Run(g.scene(), 1, [&] {
        g.ts().Step();
        auto& gc = g.gc();
        if (!gc.isPlaying) return;
        if (playedFrom < 0.0) playedFrom = g.scene().time.time;
        for (EnemyMonster* e : gc.listEnemyMonster) e->info->isCatching = true;
    }, out, options);
    std::fclose(out);
    EXPECT_TRUE(r.stalled);
    EXPECT_EQ(r.won + r.lost, 0);
    ASSERT_GE(playedFrom, 0.0);
    EXPECT_LT(g.scene().time.time - playedFrom, 25.0) << "given up at the stall time, in game time";
}
