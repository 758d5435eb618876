// Evolving a slot's monster from the bar: the evolve map, the sequence, and the evolved form
// back in the bar and the collection.
#include "tests/game/level/level_fixture.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using namespace level_test;
using engine::Vec3;

// Follows one evolution from the tap to the return home, checking the slot, the map, the monster
// lists and the saved data at each stage.
TEST_F(LevelWorld, EvolvingASlotRunsTheSequenceOnTheEvolveMapAndKeepsTheNewForm) {
    // Must come first: its step loads the level, so currentMap is set by the time levelMap records
    // it.
    ClearMap();
    // In the fixture's catalogue species 1 evolves to 101, while species 2 has -1 and no further
    // form.
    Fill(1, 1);
    Fill(2, 2);
    bar->Show(true);
    MapController* levelMap = gc->currentMap;
    ASSERT_TRUE(Slot(1)->btnEvolve->node()->activeSelf());

    Tap(Slot(1)->btnEvolve->node());
    EXPECT_TRUE(gc->isEvolving);
    EXPECT_EQ(gc->currentBtnChoseMonster, Slot(1)->slot);
    ASSERT_NE(gc->currentMap, nullptr);
    // Comparing source templates lets a spawned copy of the evolve map match its prototype.
    EXPECT_EQ(gc->currentMap->node()->sourceTemplate(), gc->evolveMaps->node()->sourceTemplate());
    EXPECT_FALSE(levelMap->node()->activeSelf());
    // The slot takes the new ID at the tap, while the monster standing on the map is still species
    // 1.
    EXPECT_EQ(Slot(1)->slot->IDMonster, 101);
    EXPECT_EQ(ui->currentScreen, ScreenX::SEvolve);
    ASSERT_EQ(gc->listPlayerMonster.size(), 1u);
    PlayerMonster* old = gc->listPlayerMonster[0];
    EXPECT_EQ(old->info->ID, 1);
    // The sequence may destroy this node, so a weak handle is kept; a raw pointer could dangle by
    // the later checks.
    std::weak_ptr<engine::Node> oldNode = old->node()->weak();

    // The bar file already holds the new form.
    MonsterView* fresh = BuildBar({0, 0, 0, 0});
    // The new bar's slots were never filled here, so finding 101 in slot 1 shows it came from
    // saved data. The original bar is put back afterwards for the rest of the sequence.
    ui->monsterView = fresh;
    gc->LoadMonsterView();
    EXPECT_EQ(fresh->allBallButton[1]->slot->IDMonster, 101);
    ui->monsterView = bar;

    // The old form rises, attacks, shrinks into the light; the new form lands.
    ts.StepSeconds(3.1f);
    auto alive = [&] { return !oldNode.expired() && oldNode.lock()->IsAlive(); };
    ASSERT_TRUE(alive());
    EXPECT_NEAR(oldNode.lock()->position().y, 1.2f, 1e-3f);
    EnemyMonster* evolved = nullptr;
    ASSERT_TRUE(ts.StepUntil([&] {
        // The new form is looked for among the enemy monsters, although the old one stood in the
        // player's list.
        for (EnemyMonster* e : gc->listEnemyMonster)
            if (e->info->ID == 101) evolved = e;
        return evolved != nullptr;
    }, 12.f));
    EXPECT_FALSE(alive());
    EXPECT_TRUE(gc->listPlayerMonster.empty());

    // The new form's show ends the sequence: back home, saved into the collection.
    ASSERT_TRUE(ts.StepUntil([&] { return !gc->isEvolving; }, 12.f));
    EXPECT_EQ(ui->currentScreen, ScreenX::SHome);
    auto collection = gc->LoadMonsterCollection();
    EXPECT_NE(std::find(collection.begin(), collection.end(), 101), collection.end());
    EXPECT_EQ(Slot(1)->slot->IDMonster, 101);
    ts.StepSeconds(0.5f);
    bar->Show(true);
    EXPECT_EQ(Slot(1)->text(), "Grove");
    EXPECT_FALSE(Slot(1)->btnEvolve->node()->activeSelf());  // a final form
}

TEST_F(LevelWorld, AFinalFormHasNoEvolveAndTheBuffChoiceBlocksIt) {
    ClearMap();
    Fill(1, 1);
    bar->Show(true);
    gc->isChoosingBuff = true;
    // Calls the handler directly, so the refusal can't come from a hidden button. Species 1 could
    // become 101, so an unchanged ID shows the flag stopped it.
    Slot(1)->BtnEvolve();
    EXPECT_FALSE(gc->isEvolving);
    EXPECT_EQ(Slot(1)->slot->IDMonster, 1);
}

TEST(EvolveScreen, KeepsTheHandHiddenForTheWholeEvolution) {
    testing_support::GameFixture g(3);
    g.SetInt(game::StaticString::checkFirstTimePlay, 0);
    g.SetInt(game::StaticString::saveLevel, 2);
    MonsterView* bar = UIManager::ins->monsterView;
    MonsterInfo* m = g.gc().FindMonster(5);
    bar->AddMonsterToBtn(m->monsterName, m->ID, m->avatar[0], bar->allBallButton[1]);
    // Both saves come before the first frames, so a load during them finds species 5.
    g.gc().SaveMonsterView();
    g.gc().SaveMonsterCollection(5);
    g.ts().Step(3);
    testing_support::PlayerBot bot(g);
    engine::Node* hand = g.gc().player->handRenderer->node();
    ASSERT_TRUE(bar->allBallButton[1]->btnEvolve->node()->activeInHierarchy());
    bot.Tap(bar->allBallButton[1]->btnEvolve->node());
    ASSERT_TRUE(g.gc().isEvolving);
    bool shown = false;
    ASSERT_TRUE(g.ts().StepUntil([&] {
        // Tested before the hand, so the step that ends the evolution, when the hand may return,
        // isn't counted. One visible step before that leaves shown true for good.
        if (!g.gc().isEvolving) return true;
        shown = shown || hand->activeInHierarchy();
        return false;
    }, 30.f));
    EXPECT_FALSE(shown);
    EXPECT_EQ(UIManager::ins->currentScreen, ScreenX::SHome);
    // Rules out a pass caused by a hand that is never active at all.
    EXPECT_TRUE(hand->activeInHierarchy());
}
