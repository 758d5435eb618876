// Evolving a slot's monster from the bar: the evolve map, the sequence, and the evolved form
// back in the bar and the collection.
#include "tests/game/level/level_fixture.h"

using namespace level_test;
using engine::Vec3;

TEST_F(LevelWorld, EvolvingASlotRunsTheSequenceOnTheEvolveMapAndKeepsTheNewForm) {
    ClearMap();
    Fill(1, 1);
    Fill(2, 2);
    bar->Show(true);
    MapController* levelMap = gc->currentMap;
    ASSERT_TRUE(Slot(1)->btnEvolve->node()->activeSelf());

    Tap(Slot(1)->btnEvolve->node());
    EXPECT_TRUE(gc->isEvolving);
    EXPECT_EQ(gc->currentBtnChoseMonster, Slot(1));
    ASSERT_NE(gc->currentMap, nullptr);
    EXPECT_EQ(gc->currentMap->node()->sourceTemplate(), gc->evolveMaps->node()->sourceTemplate());
    EXPECT_FALSE(levelMap->node()->activeSelf());
    EXPECT_EQ(Slot(1)->IDMonster, 101);
    EXPECT_EQ(ui->currentScreen, ScreenX::SEvolve);
    ASSERT_EQ(gc->listPlayerMonster.size(), 1u);
    PlayerMonster* old = gc->listPlayerMonster[0];
    EXPECT_EQ(old->info->ID, 1);
    std::weak_ptr<engine::Node> oldNode = old->node()->weak();

    // The bar file already holds the new form.
    MonsterView* fresh = BuildBar({0, 0, 0, 0});
    ui->monsterView = fresh;
    gc->LoadMonsterView();
    EXPECT_EQ(fresh->allBallButton[1]->IDMonster, 101);
    ui->monsterView = bar;

    // The old form rises, attacks, shrinks into the light; the new form lands.
    ts.StepSeconds(3.1f);
    auto alive = [&] { return !oldNode.expired() && oldNode.lock()->IsAlive(); };
    ASSERT_TRUE(alive());
    EXPECT_NEAR(oldNode.lock()->position().y, 1.2f, 1e-3f);
    EnemyMonster* evolved = nullptr;
    ASSERT_TRUE(ts.StepUntil([&] {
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
    EXPECT_EQ(Slot(1)->IDMonster, 101);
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
    Slot(1)->BtnEvolve();
    EXPECT_FALSE(gc->isEvolving);
    EXPECT_EQ(Slot(1)->IDMonster, 1);
}
