// The catch gesture: the press that switches the beam on, the dwell on one wild monster that
// starts its catch, and the ways the beam ends without one.
#include "tests/game/player/throw_fixture.h"

namespace throw_test {
namespace {

// Drives the catch beam through a held pointer and stepped frames. BeamOn takes the never-filled
// slot 1 in hand and presses; the tests then steer with AimBeam and read the dwell counter on the
// beam, the catch flag on the monster and the one on the game controller. AimBeam reads the live
// beam, so it has to come after BeamOn, with the pointer still down. Two parameterised suites
// cover targets that never count and levels where the gesture does not start.
class CatchScene : public ThrowScene {
protected:
    // An empty slot in the hand, the field pressed, the beam on.
    void BeamOn() {
        ChooseAndHold(1);
        Press();
        ASSERT_TRUE(ts.StepUntil([&] { return pc->laser != nullptr; }, 1.f));
        ASSERT_EQ(pc->allCatchFX.size(), 1u);
    }
    bool Catching(EnemyMonster* e) { return e->info->isCatching; }
};

TEST_F(CatchScene, PressingWithTheEmptyBoxSwitchesTheBeamOn) {
    BeamOn();
    EXPECT_TRUE(pc->animator->IsName(pc->clipCatch2));
    EXPECT_EQ(BeamCount(), 1);
    EXPECT_TRUE(pc->laser->node()->IsChildOf(pc->attackPos));
    EXPECT_EQ(Plays("LazerFire"), 1);
    // It starts out towards the crosshair (the hand's motion sways it a little).
    Vec3 aim = pc->AimPoint();
    Vec3 to = glm::normalize(aim - pc->laser->node()->position());
    // Both vectors have unit length, so the dot product is the cosine of the angle between them; a
    // value above cos 5, about 0.996, means less than five degrees apart.
    EXPECT_GT(glm::dot(to, pc->laser->node()->forward()), std::cos(glm::radians(5.f)));
    ts.Step(2);
    EXPECT_TRUE(pc->laser->Laser->enabled());
}

TEST_F(CatchScene, RestingOnOneWildMonsterStartsItsCatch) {
    EnemyMonster* e = SpawnWild(1, map->enemiesPos[0]->position());
    ASSERT_NE(e, nullptr);
    BeamOn();
    AimBeam(Centre(e->node()));
    ts.StepSeconds(1.0f);
    EXPECT_FALSE(Catching(e));
    EXPECT_GT(pc->laser->catchingTimeCounter, 0.9f);
    // With the checks above, this brackets the dwell: the catch must start between 1.0 and 1.4
    // seconds after the aim has settled.
    ASSERT_TRUE(ts.StepUntil([&] { return Catching(e); }, 0.4f));
    EXPECT_TRUE(gc->isCatching);
    EXPECT_TRUE(pc->allCatchFX.empty());
    EXPECT_EQ(pc->laser, nullptr);
    EXPECT_EQ(Plays("LazerFire"), 0);
    EXPECT_TRUE(pc->animator->IsTriggerSet("Catching") || pc->animator->IsName("CatchHold"));
    // The beam object lingers a second, then goes.
    EXPECT_EQ(BeamCount(), 1);
    ts.StepSeconds(1.1f);
    EXPECT_EQ(BeamCount(), 0);
}

TEST_F(CatchScene, SweepingToANeighbourRestartsTheCount) {
    EnemyMonster* a = SpawnWild(1, map->enemiesPos[1]->position());
    EnemyMonster* b = SpawnWild(2, map->enemiesPos[2]->position());
    ASSERT_TRUE(a && b);
    BeamOn();
    AimBeam(Centre(a->node()));
    ts.StepSeconds(0.8f);
    AimBeam(Centre(b->node()));
    EXPECT_LT(pc->laser->catchingTimeCounter, 0.3f);
    // Beam time on the two monsters now adds up to 1.4 seconds, enough for a catch if the count
    // carried over. Counted from the sweep it is below 0.3 + 0.6 = 0.9, so neither may be caught
    // yet.
    ts.StepSeconds(0.6f);
    EXPECT_FALSE(Catching(a));
    EXPECT_FALSE(Catching(b));
    ASSERT_TRUE(ts.StepUntil([&] { return Catching(b); }, 1.f));
    EXPECT_FALSE(Catching(a));
    ts.StepSeconds(6.f);
}

struct NeverCase {
    const char* name;
    bool playerMonster;  // else the bare ground
};

class BeamNeverCounts : public CatchScene, public ::testing::WithParamInterface<NeverCase> {};

TEST_P(BeamNeverCounts, OnlyAWildMonsterCounts) {
    EnemyMonster* far = SpawnWild(1, map->enemiesPos[4]->position() + Vec3(0.f, 0.f, 6.f));
    ASSERT_NE(far, nullptr);
    Vec3 target = pc->node()->position() + Vec3(-1.f, 0.f, 4.f);
    if (GetParam().playerMonster) {
        Node* m = gc->SpawnPlayerMonster(gc->FindMonster(2), target, engine::Identity());
        ASSERT_NE(m, nullptr);
        ts.Step();
        target = Centre(m);
    }
    BeamOn();
    AimBeam(target);
    // More than twice the dwell that is enough on a wild monster.
    ts.StepSeconds(3.f);
    EXPECT_NE(pc->laser, nullptr) << GetParam().name;
    EXPECT_FALSE(gc->isCatching) << GetParam().name;
    EXPECT_FLOAT_EQ(pc->laser->catchingTimeCounter, 0.f) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Targets, BeamNeverCounts,
                         ::testing::Values(NeverCase{"ground", false}, NeverCase{"player's monster", true}),
                         [](const auto& info) { return info.param.playerMonster ? std::string("playerMonster") : std::string("ground"); });

TEST_F(CatchScene, NoSecondBeamWhileOneExists) {
    BeamOn();
    CatchBeam* first = pc->laser;
    // The event goes straight to the hand without a new press, so the refusal of a second beam
    // does not depend on the animator.
    pc->handEvents->node()->SendEvent("EnableLaser");
    ts.Step();
    EXPECT_EQ(BeamCount(), 1);
    EXPECT_EQ(pc->laser, first);
    EXPECT_EQ(pc->allCatchFX.size(), 1u);
    EXPECT_EQ(Plays("LazerFire"), 1);
}

TEST_F(CatchScene, AMonstersBoxMakesNoBeam) {
    // The slot is filled before it is chosen, so the hand takes the monster's box; the beam event
    // must then leave both the scene and the effect list empty.
    FillSlot(1, 2);
    ChooseAndHold(1);
    pc->handEvents->node()->SendEvent("EnableLaser");
    ts.Step();
    EXPECT_EQ(BeamCount(), 0);
    EXPECT_TRUE(pc->allCatchFX.empty());
}

TEST_F(CatchScene, AnEmptySlotThrowsNothingAndEndsTheBeam) {
    BeamOn();
    ts.StepSeconds(0.5f);
    Release();  // no catch runs: the gesture is cancelled and the cancel clip ends the beam
    ASSERT_TRUE(ts.StepUntil([&] { return pc->allCatchFX.empty(); }, 1.f));
    EXPECT_EQ(pc->laser, nullptr);
    EXPECT_TRUE(FlyingHandBalls().empty());
    EXPECT_TRUE(gc->listBallSpawned.empty());
    EXPECT_FALSE(Slot(1)->slot->isSpawnedObj);
    ASSERT_NE(pc->handEvents->newBall, nullptr);  // the empty box stays in hand
    EXPECT_TRUE(pc->handEvents->newBall->IsChildOf(pc->attackPos));
    // The list and the laser pointer are cleared first and the beam object goes about a second
    // later, hence the separate wait before counting beams.
    ts.StepSeconds(1.2f);
    EXPECT_EQ(BeamCount(), 0);
    EXPECT_TRUE(ts.StepUntil([&] { return pc->animator->IsName(pc->clipHoldMons); }, 1.f));
}

TEST_F(CatchScene, ATapNeverCatches) {
    EnemyMonster* e = SpawnWild(1, map->enemiesPos[0]->position());
    ChooseAndHold(1);
    Press();
    ts.StepSeconds(0.1f);
    Release();
    // The wait outlasts the dwell, so a beam left on by the tap would still be in the list and
    // have had time to count.
    ts.StepSeconds(2.f);
    EXPECT_FALSE(Catching(e));
    EXPECT_TRUE(pc->allCatchFX.empty());
    EXPECT_TRUE(pc->animator->IsName(pc->clipHoldMons));
}

struct GestureCase {
    const char* name;
    int level;          // 1 a normal level, 2 a boss level
    bool specialWorld;
    bool starts;
};

class CatchGesture : public CatchScene, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(CatchGesture, BossLevelsOfTheMainLineNeverStartIt) {
    const GestureCase& c = GetParam();
    // The level picks a row of the fixture's script, where level 2 has kind 1. It has to be stored
    // before the press, since SetUp left it at level 1.
    prefs->SetInt(game::StaticString::saveLevel, c.level);
    gc->isInSpecialWorld = c.specialWorld;
    ChooseAndHold(1);
    Press();
    ts.StepSeconds(0.5f);
    EXPECT_EQ(pc->animator->IsName(pc->clipCatch2), c.starts) << c.name;
    EXPECT_EQ(pc->laser != nullptr, c.starts) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Levels, CatchGesture,
                         ::testing::Values(GestureCase{"normal level", 1, false, true},
                                           GestureCase{"boss level", 2, false, false},
                                           GestureCase{"boss level in a special world", 2, true, true}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace throw_test
