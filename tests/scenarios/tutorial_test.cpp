// A fresh install: home with its first hint, then the tutorial level played through its hints
// to its first win, with nothing but pointer events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/level/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using testing_support::GameFixture;
using testing_support::PlayerBot;
using SS = game::StaticString;

namespace {
// Notes every hint as it opens, whatever the player is doing at the time.
struct HintWatcher : engine::Component {
    std::vector<Popup> seen;
    void Update() override {
        Popup p = UIManager::ins ? UIManager::ins->currentPopup : Popup::None;
        if (p != Popup::None && (seen.empty() || seen.back() != p)) seen.push_back(p);
    }
};
}  // namespace

TEST(Tutorial, AFreshInstallPlaysTheTutorialThroughItsHintsToItsFirstWin) {
    GameFixture g(5);
    PlayerBot bot(g);
    auto& gc = g.gc();
    auto* ui = UIManager::ins;
    g.ts().Step(3);
    EXPECT_EQ(ui->currentScreen, ScreenX::SHome);
    EXPECT_EQ(ui->currentPopup, Popup::PTutorial5);
    ASSERT_EQ(gc.listEnemyMonster.size(), 2u);
    auto* watcher = g.scene().CreateNode("HintWatcher")->AddComponent<HintWatcher>();
    ASSERT_TRUE(bot.StartLevel());

    std::vector<Popup> hints;
    std::vector<int> caught;
    bool trace = std::getenv("VELMORA_SCENARIO_TRACE") != nullptr;
    bool won = g.ts().StepUntil([&] {
        if (ui->currentScreen == ScreenX::SWin) return true;
        if (ui->currentPopup != Popup::None) {
            if (hints.empty() || hints.back() != ui->currentPopup) hints.push_back(ui->currentPopup);
            if (trace) {
                engine::Node* hit = engine::ui::EventSystem::Of(g.scene()).Raycast({360.f, 700.f});
                std::fprintf(stderr, "t=%.1f hint %d hit %s screen %d\n", g.scene().time.time, int(ui->currentPopup),
                             hit ? hit->name().c_str() : "-", int(ui->currentScreen));
            }
            if (ui->currentPopup == Popup::PTutorial4) {
                // Choosing a monster in the bar closes this hint (and takes the fighter back).
                for (auto* slot : UIManager::ins->monsterView->allBallButton)
                    if (!caught.empty() && slot->IDMonster == caught[0]) {
                        bot.Tap(slot->thisBtn ? slot->thisBtn->node() : slot->node());
                        break;
                    }
                g.ts().StepSeconds(0.7f);
            } else {
                bot.Press();
                g.ts().StepSeconds(0.1f);
                bot.Release();
                g.ts().StepSeconds(0.3f);
            }
            return false;
        }
        // The aiming lesson stops play until the first catch starts it again.
        if (gc.listEnemyMonster.empty() || gc.isLosing) return false;
        EnemyMonster* wild = gc.listEnemyMonster.front();
        BtnChoseMonster* ready = nullptr;
        for (int id : caught)
            if (!ready) ready = bot.SlotWith(id);
        if (gc.listPlayerMonster.empty() && ready) {
            bool ok = bot.ThrowAt(ready, wild);
            if (trace) std::fprintf(stderr, "t=%.1f throw -> %d\n", g.scene().time.time, ok);
        } else if (caught.empty() && bot.EmptySlot()) {
            int id = wild->info->ID;
            bool ok = bot.Catch(wild);
            if (trace) std::fprintf(stderr, "t=%.1f catch -> %d\n", g.scene().time.time, ok);
            if (ok) caught.push_back(id);
        } else {
            g.ts().StepSeconds(0.5f);
        }
        return false;
    }, 150.f);
    ASSERT_TRUE(won) << "no win at " << g.scene().time.time << " s; losing " << gc.isLosing << ", wild "
                     << gc.listEnemyMonster.size();
    EXPECT_FALSE(gc.isLosing);
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0], gc.allMonster[0]->ID);
    // The hints came in their order: the first press, the aiming lesson, the catch, the fight.
    // (The first hint opens and closes between two frames of the watcher; the player saw it.)
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints[0], Popup::PTutorial1);
    auto& seen = watcher->seen;
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], Popup::PTutorial2);
    EXPECT_EQ(seen[1], Popup::PTutorial3);
    EXPECT_NE(std::find(seen.begin(), seen.end(), Popup::PTutorial4), seen.end());
}
