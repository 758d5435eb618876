// A fresh install: home with its first hint, then the tutorial level played through its hints
// to its first win, with nothing but pointer events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/monster_util.h"
#include "game/monsters/player_monster.h"
#include "game/ui/s_home.h"
#include "game/ui/s_win.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using testing_support::GameFixture;
using testing_support::PlayerBot;
using SS = game::StaticString;

namespace {
// Notes every hint of the level as it opens, whatever the player is doing at the time (home's
// own hint, there while the player waits for home to settle, is not one of them).
struct HintWatcher : engine::Component {
    std::vector<Popup> seen;
    void Update() override {
        Popup p = UIManager::ins ? UIManager::ins->currentPopup : Popup::None;
        if (p != Popup::None && p != Popup::PTutorial5 && (seen.empty() || seen.back() != p)) seen.push_back(p);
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
                    if (!caught.empty() && slot->slot->IDMonster == caught[0]) {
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
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints[0], Popup::PTutorial1);
    auto& seen = watcher->seen;
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], Popup::PTutorial1);
    EXPECT_EQ(seen[1], Popup::PTutorial2);
    EXPECT_EQ(seen[2], Popup::PTutorial3);
    EXPECT_NE(std::find(seen.begin(), seen.end(), Popup::PTutorial4), seen.end());
}

namespace {

bool Under(engine::Node* n, engine::Node* root) {
    for (; n; n = n->parent())
        if (n == root) return true;
    return false;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string HintText(UIController* hint) {
    auto* t = hint ? hint->node()->GetComponentInChildren<engine::ui::Text>(true) : nullptr;
    return t ? Lower(t->text) : std::string();
}

}  // namespace

// Every hint of a fresh install's tutorial, looked at as a player meets it: what it says, what
// it points at, and when it goes.
TEST(Tutorial, EachHintSaysWhatToDoNowAndGoesWhenItsStepIsDone) {
    GameFixture g(5);
    PlayerBot bot(g);
    auto& gc = g.gc();
    auto* ui = UIManager::ins;
    g.ts().Step(3);
    ASSERT_EQ(ui->currentPopup, Popup::PTutorial5);

    // Settings opened and closed before the first play: the play hint comes back.
    engine::Node* settings = ui->home()->groupLeftBtn->node()->Find("btnSettings");
    ASSERT_NE(settings, nullptr);
    bot.Tap(settings);
    g.ts().StepSeconds(0.6f);
    ASSERT_EQ(ui->currentPopup, Popup::PSettings);
    engine::Node* close = ui->pSettings->node()->Find("imgBGSetting/btnQuit");
    ASSERT_NE(close, nullptr);
    bot.Tap(close);
    g.ts().StepSeconds(0.6f);
    EXPECT_EQ(ui->currentPopup, Popup::PTutorial5) << "the play hint is gone for good";

    ASSERT_TRUE(bot.StartLevel());
    EXPECT_EQ(ui->currentPopup, Popup::PTutorial1);
    bot.Press();
    g.ts().StepSeconds(2.1f);
    // The view settles on the monster with the empty capture box in the hand: hold to catch.
    ASSERT_EQ(ui->currentPopup, Popup::PTutorial2);
    EXPECT_LT(gc.chosenMonster, 0);
    EXPECT_NE(HintText(ui->pTutorial2).find("hold"), std::string::npos) << HintText(ui->pTutorial2);
    EXPECT_EQ(HintText(ui->pTutorial2).find("throw"), std::string::npos) << HintText(ui->pTutorial2);
    bot.Release();

    // Hold the beam through the catch and keep holding: "Caught it!" stays until the throw.
    ASSERT_EQ(gc.listEnemyMonster.size(), 2u);
    EnemyMonster* first = gc.listEnemyMonster.front();
    bot.Press();
    EXPECT_EQ(ui->currentPopup, Popup::None) << "the press closes the catch hint";
    ASSERT_TRUE(g.ts().StepUntil([&] {
        bot.AimBeam(monster_util::MeshCenter(first->node()));
        return gc.isCatching;
    }, 6.f));
    ASSERT_TRUE(g.ts().StepUntil([&] { return ui->currentPopup == Popup::PTutorial3; }, 6.f));
    EXPECT_NE(HintText(ui->pTutorial3).find("caught"), std::string::npos) << HintText(ui->pTutorial3);
    EXPECT_NE(HintText(ui->pTutorial3).find("throw"), std::string::npos) << HintText(ui->pTutorial3);
    g.ts().StepSeconds(2.f);
    EXPECT_EQ(ui->currentPopup, Popup::PTutorial3) << "closed while the finger was still down from the catch";
    ASSERT_EQ(gc.listEnemyMonster.size(), 1u);
    EnemyMonster* second = gc.listEnemyMonster.front();
    bot.AimCrosshair(second->node()->position());
    bot.Release();
    EXPECT_EQ(ui->currentPopup, Popup::None) << "the throw was the step";
    ASSERT_TRUE(g.ts().StepUntil([&] { return !gc.listPlayerMonster.empty(); }, 4.f));

    // The fight hurts the thrown monster: the arrow shows its slot, not the slot button.
    ASSERT_TRUE(g.ts().StepUntil([&] { return ui->currentPopup == Popup::PTutorial4; }, 40.f));
    BtnChoseMonster* fighter = ui->monsterView->EntryOf(gc.listPlayerMonster.front()->btnControllThisMonster);
    ASSERT_NE(fighter, nullptr);
    engine::Node* arrow = ui->pTutorial4->node()->Find("Pointer");
    ASSERT_NE(arrow, nullptr);
    auto a = engine::ui::RectTransform::Of(arrow)->ScreenRect();
    auto slot = fighter->Rect()->ScreenRect();
    EXPECT_GT(a.center().x, slot.x);
    EXPECT_LT(a.center().x, slot.x + slot.width) << "the arrow is not over the hurt monster's slot";
    EXPECT_GT(a.y, slot.y + slot.height * 0.5f) << "the arrow is not above the slot";
    EXPECT_NE(HintText(ui->pTutorial4).find("hurt"), std::string::npos);
    // The slot button is not the step: the hint stays and says nothing about a catch.
    bot.Tap(ui->monsterView->slotReward()->node());
    g.ts().StepSeconds(0.7f);
    EXPECT_EQ(ui->currentPopup, Popup::PTutorial4);
    // Calling the fighter back: the next hint says to throw it again.
    bot.Tap(fighter->thisBtn ? fighter->thisBtn->node() : fighter->node());
    EXPECT_EQ(ui->currentPopup, Popup::None);
    ASSERT_TRUE(g.ts().StepUntil([&] { return ui->currentPopup == Popup::PTutorial3; }, 2.f));
    EXPECT_NE(HintText(ui->pTutorial3).find("throw"), std::string::npos) << HintText(ui->pTutorial3);
    EXPECT_EQ(HintText(ui->pTutorial3).find("caught"), std::string::npos) << HintText(ui->pTutorial3);

    // Play on to the win; no hint comes back once shown, and none is left over the results.
    bool seenHurtAgain = false;
    bool won = g.ts().StepUntil([&] {
        if (ui->currentScreen == ScreenX::SWin) return true;
        if (ui->currentPopup == Popup::PTutorial4) seenHurtAgain = true;
        if (ui->currentPopup == Popup::PTutorial3) {
            if (!gc.listEnemyMonster.empty()) bot.AimCrosshair(gc.listEnemyMonster.front()->node()->position());
            bot.Press();
            bot.Release();
        } else if (ui->currentPopup == Popup::PTutorial4) {
            bot.Tap(fighter->thisBtn->node());
        } else if (gc.listPlayerMonster.empty() && !gc.listEnemyMonster.empty() && bot.SlotWith(fighter->slot->IDMonster)) {
            bot.ThrowAt(fighter, gc.listEnemyMonster.front());
        }
        return false;
    }, 60.f);
    ASSERT_TRUE(won) << "losing " << gc.isLosing;
    EXPECT_FALSE(seenHurtAgain) << "the hurt-monster hint came again";
    EXPECT_EQ(ui->currentPopup, Popup::None) << "a hint over the level-clear screen";
    g.ts().StepSeconds(0.5f);
    EXPECT_EQ(ui->currentPopup, Popup::None);
    auto* win = dynamic_cast<SWin*>(ui->sWin);
    ASSERT_TRUE(g.ts().StepUntil([&] { return win->btnNext->interactable; }, 6.f));
    bot.Tap(win->btnNext->node());
    ASSERT_TRUE(bot.BackToHome());
    EXPECT_EQ(ui->currentPopup, Popup::None) << "a hint over home";
    engine::Node* hit = engine::ui::EventSystem::Of(g.scene()).Raycast(ui->home()->btnPlay->ScreenRect().center() +
                                                                        engine::Vec2(0.f, ui->home()->btnPlay->ScreenRect().height * 0.3f));
    EXPECT_TRUE(Under(hit, ui->home()->btnPlay->node())) << "the top of PLAY does not take taps";
}

// A tutorial lost after its catch goes on to level 1 with the tutorial flag still set: that
// level is played as any other, with no hint stopping the fight.
TEST(Tutorial, AfterALostTutorialLevelOneFightsOnWithoutHints) {
    GameFixture g(7);
    PlayerBot bot(g);
    auto& gc = g.gc();
    auto* ui = UIManager::ins;
    // What a lost tutorial leaves: the flag, the caught monster in the bar and the collection.
    g.SetInt(SS::checkFirstTimePlay, 1);
    g.SetInt(SS::saveLevel, 1);
    g.gc().SaveMonsterCollection(gc.allMonster[0]->ID);
    g.ts().Step(3);
    MonsterView* bar = ui->monsterView;
    bar->AddMonsterToBtn(gc.allMonster[0]->monsterName, gc.allMonster[0]->ID, gc.allMonster[0]->avatar[0], bar->allBallButton[1]);
    gc.SaveMonsterView();
    EXPECT_EQ(ui->currentPopup, Popup::None);
    ASSERT_TRUE(bot.StartLevel(20.f));
    ASSERT_FALSE(gc.listEnemyMonster.empty());
    BtnChoseMonster* slot = bot.SlotWith(gc.allMonster[0]->ID);
    ASSERT_TRUE(bot.ThrowAt(slot, gc.listEnemyMonster.front()));
    float lowest = 1.f;
    bool hint = false;
    g.ts().StepUntil([&] {
        hint |= ui->currentPopup != Popup::None;
        if (!gc.listPlayerMonster.empty()) {
            MonsterInfo* m = gc.listPlayerMonster.front()->info;
            lowest = std::min(lowest, m->health / m->maxHealth);
        }
        return gc.listPlayerMonster.empty() || !gc.isPlaying;
    }, 30.f);
    EXPECT_LT(lowest, 1.f / 1.5f) << "the fight never hurt the monster enough to ask";
    EXPECT_FALSE(hint) << "a tutorial hint stopped the fight on level 1";
}
