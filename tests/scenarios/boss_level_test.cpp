// The first boss level and the first super-boss level of the real level script, from PLAY to
// the win screen, with pointer events only: the intro, the boss's throws, every round.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/player/boss_controller.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using testing_support::GameFixture;
using testing_support::PlayerBot;
using SS = game::StaticString;

namespace {

void PlayBossLevel(int level, int expectedKind) {
    GameFixture g(21);
    g.SetInt(SS::checkFirstTimePlay, 0);
    g.SetInt(SS::saveLevel, level);
    auto& gc = g.gc();
    // A bar of strong monsters, as a player has them by then.
    std::vector<int> team = {105, 107, 109, 110};
    MonsterView* bar = UIManager::ins->monsterView;
    for (size_t i = 0; i < team.size() && i + 1 < bar->allBallButton.size(); ++i) {
        MonsterInfo* m = gc.FindMonster(team[i]);
        bar->AddMonsterToBtn(m->monsterName, m->ID, m->avatar[0], bar->allBallButton[i + 1]);
        bar->allBallButton[i + 1]->slot->unlockAtLevel = 0;
    }
    gc.SaveMonsterView();
    for (int id : team) gc.SaveMonsterCollection(id);
    PlayerBot bot(g);
    g.ts().Step(3);
    ASSERT_EQ(gc.ReadInt(gc.LevelTypeRow(), 14), expectedKind);
    ASSERT_NE(gc.currentBoss, nullptr);
    ASSERT_TRUE(bot.StartLevel(20.f));  // the buff choice, then the intro flies past the boss
    int rounds = gc.currentBoss->maxRound;
    bool trace = std::getenv("VELMORA_SCENARIO_TRACE") != nullptr;
    bool won = g.ts().StepUntil([&] {
        if (UIManager::ins->currentScreen == ScreenX::SWin) return true;
        if (gc.isLosing) return true;
        if (!gc.isPlaying || gc.listEnemyMonster.empty() || !gc.listPlayerMonster.empty()) return false;
        for (int id : team)
            if (BtnChoseMonster* slot = bot.SlotWith(id)) {
                bool ok = bot.ThrowAt(slot, gc.listEnemyMonster.front());
                if (trace) std::fprintf(stderr, "t=%.1f round %d throw %d -> %d (wild %zu)\n", g.scene().time.time,
                                        gc.currentBoss ? gc.currentBoss->bossRound : -1, id, ok, gc.listEnemyMonster.size());
                break;
            }
        return false;
    }, 240.f);
    ASSERT_TRUE(won) << "no end at " << g.scene().time.time << " s";
    EXPECT_FALSE(gc.isLosing);
    EXPECT_EQ(UIManager::ins->currentScreen, ScreenX::SWin);
    ASSERT_NE(gc.currentBoss, nullptr);
    EXPECT_EQ(gc.currentBoss->bossRound, rounds);  // every round was fought
}

}  // namespace

TEST(BossLevels, TheFirstBossLevelIsWonRoundByRound) { PlayBossLevel(3, 1); }
TEST(BossLevels, TheFirstSuperBossLevelIsWonRoundByRound) { PlayBossLevel(16, 2); }
