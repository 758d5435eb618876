// The player's monsters on the map: target choice, walking, reach, damage, death and the
// arena mark.
#include "engine/ui/builder.h"
#include "game/foundation/tutorial_progress.h"
#include "tests/game/level/level_fixture.h"

using namespace level_test;
using engine::Vec3;

namespace {

// Play is on, the map is clear and slots 1 and 2 are filled before the bar is shown, so a test can
// send out a monster from a slot straight away.
class PlayerMonsters : public LevelWorld {
protected:
    void SetUp() override {
        LevelWorld::SetUp();
        ClearMap();
        gc->isPlaying = true;
        Fill(1, 1);
        Fill(2, 2);
        bar->Show(true);
    }
    EnemyMonster* WildAt(int ID, Vec3 at) { return Wild(ID, at)->GetComponent<EnemyMonster>(); }
    // Compares pointers without looking into the monster, and so tells being listed apart from
    // having an active body.
    bool Listed(PlayerMonster* pm) const {
        return std::find(gc->listPlayerMonster.begin(), gc->listPlayerMonster.end(), pm) != gc->listPlayerMonster.end();
    }
};

}  // namespace

TEST(PlayerMonsterDamage, ByBuffModeAndReach) {
    struct Case {
        int buff;
        bool arena, tutorial, inReach;
        float expected;
    };
    // With 8 damage a normal hit in reach gives 8 x 1.25 = 10 and out of reach 0. Buff 1 gives 15
    // and ignores reach. The arena and the tutorial give the plain 8; the arena still needs reach
    // unless buff 1 is on, the tutorial does not.
    const Case cases[] = {
        {0, false, false, true, 10.f},  {0, false, false, false, 0.f}, {0, true, false, true, 8.f},
        {0, true, false, false, 0.f},   {1, false, false, true, 15.f}, {1, false, false, false, 15.f},
        {1, true, false, false, 8.f},   {0, false, true, false, 8.f},  {3, false, true, true, 8.f},
        {2, false, false, true, 10.f},  {1, false, true, false, 8.f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PlayerMonster::HitDamage(8.f, c.buff, c.arena, c.tutorial, c.inReach), c.expected)
            << "buff " << c.buff << " arena " << c.arena << " tutorial " << c.tutorial << " reach " << c.inReach;
}

TEST_F(PlayerMonsters, SpawnTagsScalesAndShowsItOutOfItsSlot) {
    struct Case {
        int ID;
        float scale;
    };
    // The second monster takes over slot 1 from the first, so the slot checks also show that the
    // slot follows the latest spawn. 1.125 is three quarters of 1.5.
    for (Case c : {Case{1, 1.5f}, Case{170, 1.125f}}) {
        PlayerMonster* pm = Mine(c.ID, Vec3(0, 0, 0), Slot(1));
        EXPECT_TRUE(pm->node()->CompareTag("Player Monster"));
        EXPECT_NEAR(pm->node()->localScale().x, c.scale, 1e-5f) << c.ID;
        EXPECT_EQ(Slot(1)->slot->monsterSpawned, pm->node());
        EXPECT_EQ(pm->btnControllThisMonster, Slot(1)->slot);
        EXPECT_EQ(Slot(1)->imgAvatar->sprite, pm->info->avatar[1]);
        // A player's monster starts with a fifth more health than its maximum, so health may lie
        // above maxHealth.
        EXPECT_FLOAT_EQ(pm->info->health, pm->info->maxHealth * 1.2f);
        EXPECT_EQ(pm->playerMonsterState, PlayerMonsterState::Run);
        EXPECT_TRUE(Listed(pm));
    }
    // A monster may be spawned without a slot; it then has no button, and code that uses the
    // button must allow for null.
    PlayerMonster* buff = Mine(2, Vec3(0, 0, 0), nullptr);
    EXPECT_EQ(buff->btnControllThisMonster, nullptr);
}

TEST_F(PlayerMonsters, ReachGrowsWithTheRangeBuff) {
    PlayerMonster* pm = Mine(1, Vec3(0, 0, 0), Slot(1));
    EXPECT_FLOAT_EQ(pm->Reach(), 2.3f);
    store->SetInt(game::StaticString::saveBuff, 3);
    // 2.3 x 1.75 = 4.025. The buff is read at the call, so it also lengthens the reach of a
    // monster already on the map.
    EXPECT_FLOAT_EQ(pm->Reach(), 4.025f);
}

TEST_F(PlayerMonsters, TargetsTheNearestWildMonsterThatIsNotBeingCaught) {
    // The farther one, at about 13.4 against 6, is spawned first, so taking the first in the list
    // would fail.
    EnemyMonster* far = WildAt(2, Vec3(6, 0, 12));
    EnemyMonster* near = WildAt(1, Vec3(0, 0, 6));
    PlayerMonster* pm = Mine(1, Vec3(0, 0, 0), Slot(1));
    EXPECT_EQ(pm->target(), near->node());
    near->info->isCatching = true;
    // NearestTarget searches afresh, whereas target() gives the one already chosen.
    EXPECT_EQ(pm->NearestTarget(), far->node());
    far->OnDespawn(false);
    ts.StepSeconds(0.2f);
    EXPECT_EQ(pm->NearestTarget(), nullptr);  // the only one left is being caught
}

TEST_F(PlayerMonsters, WalksToTheNearestWildMonsterAndFightsIt) {
    EnemyMonster* near = WildAt(1, Vec3(0, 0, 8));
    EnemyMonster* far = WildAt(2, Vec3(-5, 0, 14));
    PlayerMonster* pm = Mine(1, gc->currentMap->playerMonsterPos[2]->position(), Slot(1));
    float start = glm::distance(pm->node()->position(), near->node()->position());
    float health = near->info->health;
    // The state turns to Attack on arrival, so the distance just after it shows where the walk
    // stops.
    ASSERT_TRUE(ts.StepUntil([&] { return pm->playerMonsterState == PlayerMonsterState::Attack; }, 10.f));
    float d = glm::distance(pm->node()->position(), near->node()->position());
    EXPECT_LT(d, start);
    EXPECT_LE(d, pm->Reach() + 0.5f);
    EXPECT_FLOAT_EQ(far->info->health, far->info->maxHealth);

    // The attack clip's event lands a hit of dmg x 1.25 after 0.2 s.
    ASSERT_TRUE(ts.StepUntil([&] { return near->info->health < health; }, 5.f));
    // The wait ends at the first step with less health, so the difference is a single hit: 8 x
    // 1.25.
    EXPECT_FLOAT_EQ(health - near->info->health, 10.f);
    EXPECT_FLOAT_EQ(near->info->healthBar->value, near->info->health);

    // With the damage buff every hit takes 15.
    store->SetInt(game::StaticString::saveBuff, 1);
    float before = near->info->health;
    ASSERT_TRUE(ts.StepUntil([&] { return near->info->health < before; }, 5.f));
    EXPECT_FLOAT_EQ(before - near->info->health, 15.f);

    // It fights on until the wild monster dies, then turns to the other one.
    ASSERT_TRUE(ts.StepUntil([&] { return !near->node()->activeSelf(); }, 30.f));
    ASSERT_TRUE(ts.StepUntil([&] { return pm->target() == far->node(); }, 1.f));
}

TEST_F(PlayerMonsters, AHitOutOfReachDoesNothingWithoutTheDamageBuff) {
    EnemyMonster* wild = WildAt(1, Vec3(0, 0, 9));
    PlayerMonster* pm = Mine(1, Vec3(0, 0, 0), Slot(1));
    // The target is set by hand and the clip's event called directly, which tests the hit at a
    // distance of 9, far beyond the reach of 2.3. The 0.3 s wait outlasts the 0.2 s delay of the
    // hit.
    pm->SetTarget(wild->node());
    pm->AttackEvents();
    ts.StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(wild->info->health, wild->info->maxHealth);
    store->SetInt(game::StaticString::saveBuff, 1);
    pm->AttackEvents();
    ts.StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(wild->info->maxHealth - wild->info->health, 15.f);
}

TEST_F(PlayerMonsters, StandsStillWithoutAWildMonster) {
    PlayerMonster* pm = Mine(1, gc->currentMap->playerMonsterPos[0]->position(), Slot(1));
    ts.Step();  // seated on the ground
    // Taken after the first step, as settling on the ground would otherwise count as walking.
    Vec3 at = pm->node()->position();
    ts.StepSeconds(1.f);
    EXPECT_EQ(pm->target(), nullptr);
    EXPECT_EQ(pm->playerMonsterState, PlayerMonsterState::Idle);
    EXPECT_LT(glm::distance(pm->node()->position(), at), 0.05f);
}

TEST_F(PlayerMonsters, DiesUnderWildHitsAndItsSlotIsMarkedDead) {
    EnemyMonster* wild = WildAt(2, Vec3(0, 0, 4));
    wild->info->scanPlayerZone = 100.f;  // awake and fighting
    PlayerMonster* pm = Mine(1, Vec3(0, 0, 0), Slot(1));
    // Without damage of its own it cannot kill the wild monster first, and with 1 health it falls
    // to the first real hit.
    pm->info->dmg = 0.f;
    pm->info->health = 1.f;
    ASSERT_TRUE(ts.StepUntil([&] { return !Listed(pm); }, 20.f));
    EXPECT_FALSE(pm->node()->activeSelf());
    EXPECT_TRUE(Slot(1)->IsDead());
    EXPECT_EQ(Slot(1)->text(), "X");
    EXPECT_EQ(Slot(1)->slot->monsterSpawned, nullptr);
    EXPECT_FALSE(pm->onDespawn);
    // Neither chosen nor thrown again in this level.
    Tap(Slot(2)->node());
    Tap(Slot(1)->node());
    // Slot 2 was tapped first, so the choice is known. Had the dead slot taken the tap, it would
    // have moved to slot 1.
    EXPECT_EQ(gc->currentBtnChoseMonster, Slot(2)->slot);
}

TEST_F(PlayerMonsters, ASlotlessDeathInTheArenaReddensTheFirstPortraitOfItsSpecies) {
    gc->isInArena = true;
    engine::Node* view = ts->CreateNode("ArenaView");
    ui->arenaMonsterView = view->AddComponent<UIController>();
    std::vector<engine::ui::Image*> bgs;
    for (int id : {2, 1, 1}) {
        auto* bg = engine::ui::CreateImage(view, "Bg", engine::Vec2(0.f), engine::Vec2(100.f));
        // The portrait's name is the species number as text, which is how a death finds its
        // portrait.
        engine::ui::CreateImage(bg->node(), std::to_string(id), engine::Vec2(0.f), engine::Vec2(90.f));
        bgs.push_back(bg);
    }
    const engine::Color red(1, 0, 0, 1);
    for (int death = 1; death <= 2; ++death) {
        PlayerMonster* pm = Mine(1, Vec3(0, 0, 0), nullptr);
        // Despawning may free the body, so it is held weakly and locked again before it is looked
        // at.
        std::weak_ptr<engine::Node> body = pm->node()->weak();
        pm->OnDespawn(true);
        ts.StepSeconds(0.2f);
        auto left = body.lock();  // gone, or at least put away
        EXPECT_FALSE(left && left->IsAlive() && left->activeSelf());
        EXPECT_NE(bgs[0]->color, red);
        // The first death reddens the first portrait of species 1. The second finds that one red
        // already and goes on to the next; species 2 stays as it was.
        EXPECT_EQ(bgs[1]->color == red, death >= 1);
        EXPECT_EQ(bgs[2]->color == red, death >= 2);
    }
}

TEST_F(PlayerMonsters, HoldsStillDuringTheTutorialWithAnEmptyCollectionOrATutorialHint) {
    struct Case {
        const char* name;
        int firstTime;
        bool fillCollection;
        TutorialProgress::Hint hint;
        bool walks;
    };
    // The row that fills the collection comes last, because the collection stays filled and the
    // first row needs it empty.
    const Case cases[] = {
        {"tutorial, nothing caught yet", 1, false, TutorialProgress::Hint::None, false},
        {"throw hint open", 0, false, TutorialProgress::Hint::Throw, false},
        {"last hint open", 0, false, TutorialProgress::Hint::Recall, false},
        {"normal play", 0, false, TutorialProgress::Hint::None, true},
        {"tutorial after the first catch", 1, true, TutorialProgress::Hint::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->SetInt(game::StaticString::checkFirstTimePlay, c.firstTime);
        if (c.fillCollection) gc->SaveMonsterCollection(1);
        TutorialProgress::Of(ts.scene()).shown = c.hint;
        EnemyMonster* wild = WildAt(2, Vec3(0, 0, 8));
        PlayerMonster* pm = Mine(1, gc->currentMap->playerMonsterPos[2]->position(), Slot(1));
        ts.Step();
        Vec3 at = pm->node()->position();
        ts.StepSeconds(1.f);
        // Height is left out, so that only movement across the ground counts as walking.
        float moved = glm::distance(Vec3(at.x, 0, at.z), Vec3(pm->node()->position().x, 0, pm->node()->position().z));
        EXPECT_EQ(moved > 0.5f, c.walks) << moved;
        pm->SetTarget(wild->node());
        // One unit away is within the reach of 2.3, so a missing hit is due to the hold and not to
        // the distance.
        wild->node()->SetPosition(pm->node()->position() + Vec3(0, 0, 1));
        // Read after the walk, since in the rows that walk the monster may already have landed
        // hits.
        float health = wild->info->health;
        pm->AttackEvents();
        ts.StepSeconds(0.3f);
        EXPECT_EQ(wild->info->health < health, c.walks);
        // With play off, clearing the row's monsters cannot start a win check that would reach
        // into the next row.
        gc->isPlaying = false;
        gc->ResetMonsterBallBoss(true);
        ts.StepSeconds(0.2f);
        gc->isPlaying = true;
        TutorialProgress::Of(ts.scene()).shown = TutorialProgress::Hint::None;
    }
}
