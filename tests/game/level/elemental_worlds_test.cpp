// The special worlds, entered from the home screen's three world buttons on the real content.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/store/preference_store.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/foundation/map_controller.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/ui/fixed_touch_field.h"
#include "game/player/player_controller.h"
#include "game/ui/buff.h"
#include "game/ui/s_home.h"
#include "game/ui/s_ingame.h"
#include "game/ui/s_win.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using SS = game::StaticString;
using testing_support::GameFixture;
using testing_support::PlayerBot;

namespace {

struct WorldGame {
    GameFixture g{11};
    PlayerBot bot{g};
    UIManager* ui = UIManager::ins;

    explicit WorldGame(int level) {
        g.SetInt(SS::checkFirstTimePlay, 0);
        g.SetInt(SS::saveLevel, level);
        g.SetInt(SS::saveExchangePoint, 0);
        g.ts().StepSeconds(1.f);
    }
    bool Enter(const char* button) {
        engine::Node* b = nullptr;
        for (auto* group : {ui->home()->groupLeftBtn, ui->home()->groupRightBtn})
            if (!b) b = group->node()->Find(button);
        if (!b) return false;
        bot.Tap(b);
        return bot.StepUntil([&] { return ui->currentScreen == ScreenX::SIngame && g.gc().isPlaying; }, 3.f);
    }
};

bool InWorld(const MonsterInfo* m, World w) {
    return std::count(m->world.begin(), m->world.end(), int(w) - 1) > 0;
}

}  // namespace

TEST(SpecialWorlds, EachButtonEntersAMapOfItsWorldWithTwoToFourOfItsMonsters) {
    const std::pair<const char*, World> buttons[] = {
        {"btnGrassMap", World::Grass}, {"btnFireMap", World::Fire}, {"btnWaterMap", World::Water}};
    for (auto [button, world] : buttons) {
        SCOPED_TRACE(button);
        WorldGame w(5);
        ASSERT_TRUE(w.Enter(button));
        GameController& gc = w.g.gc();
        EXPECT_TRUE(gc.isInSpecialWorld);
        ASSERT_NE(gc.currentMap, nullptr);
        EXPECT_EQ(gc.currentMap->world, world);
        EXPECT_GE(gc.listEnemyMonster.size(), 2u);
        EXPECT_LE(gc.listEnemyMonster.size(), 4u);
        for (EnemyMonster* e : gc.listEnemyMonster) {
            // An evolved form keeps the world of its line.
            EXPECT_TRUE(InWorld(e->info, world)) << e->info->monsterName;
        }
        EXPECT_EQ(w.g.GetInt(SS::saveLevel), 5);
    }
}

// Over a boss level of the main line: the catch gesture works in the world, a cleared world
// shows the win screen, and next goes home without moving the main line, time after time.
TEST(SpecialWorlds, WinsOverABossLevelLeaveTheMainLineWhereItWas) {
    WorldGame w(3);
    GameController& gc = w.g.gc();
    ASSERT_EQ(gc.ReadInt(gc.LevelTypeRow(), 14), 1) << "level 3 is a boss level";
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(w.Enter(round % 2 ? "btnFireMap" : "btnWaterMap"));
        ASSERT_FALSE(gc.listEnemyMonster.empty());
        if (round == 1) {
            // A press with the empty box held starts the catch beam (on the main line's boss
            // level itself it would not).
            ASSERT_TRUE(w.bot.ChooseAndHold(w.bot.EmptySlot()));
            w.bot.Press();
            EXPECT_TRUE(w.bot.StepUntil([&] { return gc.player->laser != nullptr; }, 2.f)) << "the catch gesture starts";
            w.bot.Release();
        }
        for (EnemyMonster* e : std::vector(gc.listEnemyMonster)) e->OnDespawn(true);
        ASSERT_TRUE(w.bot.StepUntil([&] { return w.ui->currentScreen == ScreenX::SWin; }, 10.f));
        auto* win = dynamic_cast<SWin*>(w.ui->sWin);
        ASSERT_TRUE(w.bot.StepUntil([&] { return win->btnNext->interactable; }, 10.f));
        w.bot.Tap(win->btnNext->node());
        ASSERT_TRUE(w.bot.StepUntil([&] { return w.ui->currentScreen == ScreenX::SHome; }, 5.f));
        w.bot.StepSeconds(0.6f);
        EXPECT_FALSE(gc.isInSpecialWorld);
        EXPECT_EQ(w.g.GetInt(SS::saveLevel), 3);
        EXPECT_EQ(w.g.GetInt(SS::saveExchangePoint), round);
    }
}

// Leaving a level from the HUD while its buff cards are offered takes the cards with it, so a
// world entered next starts with a clear view and a working touch field.
TEST(SpecialWorlds, LeavingTheBuffChoiceLeavesNoCardsBehind) {
    WorldGame w(5);
    SIngame* hud = w.ui->ingame();
    w.bot.Tap(w.ui->home()->btnPlay->node());
    ASSERT_TRUE(w.bot.StepUntil([&] { return hud->buff1 && hud->buff2; }, 3.f));
    w.bot.StepSeconds(0.6f);
    w.bot.Tap(hud->btnBack->node());
    ASSERT_TRUE(w.bot.StepUntil([&] { return w.ui->currentScreen == ScreenX::SHome; }, 3.f));
    w.bot.StepSeconds(0.6f);
    ASSERT_TRUE(w.Enter("btnGrassMap"));
    EXPECT_EQ(hud->buff1, nullptr);
    EXPECT_EQ(hud->buff2, nullptr);
    EXPECT_TRUE(w.g.scene().FindObjectsOfType<Buff>().empty()) << "no card on the screen";
    EXPECT_TRUE(hud->touchField->enabled());
    EXPECT_FALSE(w.g.gc().isChoosingBuff);
}
