// Winning and losing: the delayed win check, the normal win and its chained map, the loss.
#include "tests/game/level/level_fixture.h"

using namespace level_test;
using engine::Vec3;

namespace {

// Every test starts on a map without wild monsters and with play on, the state in which CheckWin
// goes ahead; a test that needs monsters adds its own.
class WinLose : public LevelWorld {
protected:
    void SetUp() override {
        LevelWorld::SetUp();
        ClearMap();
        gc->isPlaying = true;
    }
};

}  // namespace

TEST_F(WinLose, TheCheckRunsThreeQuartersOfASecondAfterTheLastWildMonsterGoes) {
    store->SetInt(game::StaticString::checkFirstTimePlay, 1);  // a cleared map then always ends the level
    EnemyMonster* a = Wild(1, Vec3(0, 0, 8))->GetComponent<EnemyMonster>();
    EnemyMonster* b = Wild(2, Vec3(4, 0, 8))->GetComponent<EnemyMonster>();
    ts.Step();
    a->OnDespawn(true);  // gone after its 0.1 s shrink: the check starts then
    // Counted from the first OnDespawn, a is gone at 0.1 s, which sets the check for 0.1 + 0.75 =
    // 0.85 s, and b is gone at 0.3 + 0.1 = 0.4 s. At 0.6 s both have left and the check is still
    // pending.
    ts.StepSeconds(0.3f);
    b->OnDespawn(true);  // the second one within the wait: still one check
    ts.StepSeconds(0.3f);
    EXPECT_TRUE(gc->listEnemyMonster.empty());
    EXPECT_TRUE(gc->winChecked);
    EXPECT_TRUE(player->animator->IsName("Idle1"));
    ts.StepSeconds(0.4f);  // past 0.85 s: the avatar cheers
    // This is 1.0 s. Had b's removal restarted the wait, it would end at 0.4 + 0.75 = 1.15 s and
    // the flag would still be up.
    EXPECT_FALSE(gc->winChecked);
    EXPECT_TRUE(player->animator->IsName("Win"));
    EXPECT_TRUE(gc->isPlaying);  // until the win clip has played
    EXPECT_EQ(sWin->shown, 0);
    ts.StepSeconds(1.6f);
    EXPECT_FALSE(gc->isPlaying);
    EXPECT_FALSE(gc->isLosing);
    EXPECT_EQ(sWin->shown, 1);
    EXPECT_EQ(ui->currentScreen, ScreenX::SWin);
    ts.StepSeconds(2.f);
    EXPECT_EQ(sWin->shown, 1);
}

TEST_F(WinLose, NoCheckStartsWhileLosingEvolvingOrNotPlaying) {
    store->SetInt(game::StaticString::checkFirstTimePlay, 1);
    struct Case {
        const char* name;
        bool losing, evolving, playing, pending;
    };
    // Each row refuses the check for a single reason, on an empty map that would otherwise count
    // as won.
    const Case cases[] = {
        {"losing", true, false, true, false},
        {"evolving", false, true, true, false},
        {"not playing", false, false, false, false},
        {"check pending", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gc->isLosing = c.losing;
        gc->isEvolving = c.evolving;
        gc->isPlaying = c.playing;
        gc->winChecked = c.pending;
        gc->CheckWin();
        // Longer than the wait and the win clip together, so a win that slipped through would have
        // shown its screen by now.
        ts.StepSeconds(3.f);
        EXPECT_EQ(sWin->shown, 0);
        // A refused call leaves the flag as it found it. In the last row no timer is running, so
        // nothing else may lower it either.
        EXPECT_EQ(gc->winChecked, c.pending);
    }
}

TEST_F(WinLose, WildMonstersLeftMeanTheLevelGoesOn) {
    Wild(1, Vec3(0, 0, 8));
    gc->CheckWin();
    ts.StepSeconds(3.f);
    EXPECT_TRUE(gc->isPlaying);
    EXPECT_FALSE(gc->isMoving);
    // A flag left up would refuse the next check, and the level could not be won once this monster
    // goes.
    EXPECT_FALSE(gc->winChecked);
    EXPECT_EQ(sWin->shown, 0);
}

TEST_F(WinLose, ANormalWinChainsToAFreshMapAboutOneTimeInFive) {
    Fill(1, 1);
    Fill(2, 2);
    gc->isPlaying = true;
    bar->Show(true);
    int chains = 0, ends = 0;
    const int draws = 100;
    for (int i = 0; i < draws; ++i) {
        SCOPED_TRACE(i);
        MapController* before = gc->currentMap;
        Vec3 avatarBefore = player->node()->position();
        PlayerMonster* out = Mine(1, before->playerMonsterPos[0]->position(), Slot(1));
        ts.Step();
        gc->ActionWinNormal();
        // isMoving right after the call tells the two outcomes apart. On a chain currentMap has
        // already changed by then, which is why the old map is kept in before.
        if (gc->isMoving) {
            ++chains;
            EXPECT_NE(gc->currentMap, before);
            EXPECT_EQ(gc->preMap, before);
            EXPECT_GE(gc->listEnemyMonster.size(), 1u);
            EXPECT_LE(gc->listEnemyMonster.size(), 3u);
            Vec3 offset = gc->currentMap->node()->position() - before->node()->position();
            EXPECT_GE(offset.y, 20.f);
            EXPECT_LT(offset.y, 30.f);
            ASSERT_TRUE(ts.StepUntil([&] { return !gc->isMoving; }, 4.f));
            EXPECT_TRUE(gc->isPlaying);
            EXPECT_LT(glm::distance(player->node()->position(), gc->currentMap->playerPos[0]->position()), 1e-3f);
            EXPECT_FALSE(before->node()->activeSelf());  // back in the map pool
            EXPECT_FALSE(out->node()->activeSelf());    // recalled into its slot
            EXPECT_FALSE(Slot(1)->slot->isSpawnedObj);
            EXPECT_EQ(gc->currentBtnChoseMonster, Slot(1)->slot);
            // A chain shows no win screen. The count adds up over the whole loop, so it must equal
            // the number of ends so far.
            EXPECT_EQ(sWin->shown, ends);
            gc->isPlaying = false;  // clearing the wave must not start a win check of its own
            gc->ResetMonsterBallBoss(true);
            ts.StepSeconds(0.2f);
            gc->isPlaying = true;
        } else {
            ++ends;
            EXPECT_EQ(gc->currentMap, before);
            EXPECT_EQ(player->node()->position(), avatarBefore);
            ts.StepSeconds(1.6f);
            EXPECT_FALSE(gc->isPlaying);
            EXPECT_EQ(sWin->shown, ends);
            // Play is already off after a shown win, so the wave can be cleared without switching
            // it off first as the chain branch does.
            gc->ResetMonsterBallBoss(true);
            ts.StepSeconds(0.2f);
            gc->isPlaying = true;
        }
    }
    // With a chance of one in five, 100 draws give 20 chains on average with a standard deviation
    // of 4, so the limits lie 2.5 and 3 deviations away.
    EXPECT_GE(chains, 10);
    EXPECT_LE(chains, 32);
}

TEST_F(WinLose, DuringTheTutorialAClearedMapAlwaysEndsTheLevel) {
    store->SetInt(game::StaticString::checkFirstTimePlay, 1);
    // At one chain in five, 30 wins in a row without a chain would happen by luck about once in
    // 800 runs.
    for (int i = 0; i < 30; ++i) {
        gc->isPlaying = true;
        gc->ActionWinNormal();
        EXPECT_FALSE(gc->isMoving);
        ts.StepSeconds(1.6f);
    }
    EXPECT_EQ(sWin->shown, 30);
}

TEST_F(WinLose, LoseStopsTheLevelClearsTheMapAndShowsTheLoseScreen) {
    Wild(1, Vec3(0, 0, 8));
    Wild(2, Vec3(3, 0, 8));
    Fill(1, 1);
    PlayerMonster* pm = Mine(1, Vec3(0, 0, 0), Slot(1));
    hand->newBall = ts->CreateNode("HeldBall");
    // Lose sets hand->newBall to null, so the node is kept here to check that it was destroyed and
    // not merely let go.
    engine::Node* held = hand->newBall;
    ts.Step();
    gc->Lose();
    EXPECT_FALSE(gc->isPlaying);
    EXPECT_TRUE(gc->isLosing);
    EXPECT_TRUE(gc->listEnemyMonster.empty());
    EXPECT_TRUE(gc->listPlayerMonster.empty());
    EXPECT_TRUE(player->animator->IsName("Lose"));
    EXPECT_FALSE(held->IsAlive());
    EXPECT_EQ(hand->newBall, nullptr);
    EXPECT_EQ(sLose->shown, 1);
    EXPECT_EQ(ui->currentScreen, ScreenX::SLose);
    // The lists are emptied at once, but a body stays active until its short shrink is over.
    ts.StepSeconds(0.2f);
    EXPECT_FALSE(pm->node()->activeSelf());
    gc->Lose();  // a second strike of the same loss changes nothing
    EXPECT_EQ(sLose->shown, 1);
}
