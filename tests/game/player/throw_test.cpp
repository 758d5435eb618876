// Aiming on the touch field, the hand's ball, the throw and where the ball lands, and the
// auto-throw of the team, played through pointer events and stepped frames.
#include "tests/game/player/throw_fixture.h"

namespace throw_test {
namespace {

// Plays aiming and throwing in the full scene and checks where the view, the ball and the released
// monster end up. A hand throw follows one path: FillSlot gives a slot its monster, ChooseAndHold
// brings the box into the hand, a press and moves aim, and the release throws; StepUntil then
// waits for a ball, a sound or a landed monster. FillSlot must come first, because choosing copies
// the slot's monster ID to the controller. The auto-throw tests skip the pointer and set the
// animator's trigger. Results are read from the controller's lists, the slot flags and the sounds
// playing.
float Pitch(const PlayerController* pc) {
    float x = pc->transMainCam->localEulerAngles().x;
    return x > 180.f ? x - 360.f : x;
}

// ---- aiming -----------------------------------------------------------------------------------

struct LookCase {
    const char* name;
    std::vector<Vec2> drags;  // pixels, y up
    // Tilt and yaw are the summed drags in pixels, which the test scales to degrees with
    // mouseSensitivity / 10: sideways drags of 40 and -10 give 30, hence a turn of 30 * k.
    float tilt;               // expected verticalRotation after the drags, from the start
    float yaw;                // expected turn of the avatar, degrees
    // When one of these is set, tilt is ignored and the expected angle is the fixed stop.
    bool clampHigh = false, clampLow = false;
};

class LookAround : public ThrowScene, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LookAround, DragTurnsTheAvatarAndTiltsTheCamera) {
    const LookCase& c = GetParam();
    float v0 = pc->verticalRotation, y0 = pc->node()->eulerAngles().y;
    // Each drag presses where the last one ended. Three drags of 120 up take the pointer from 640
    // to 1000, still inside the 1280 pixel screen, so the stop at 85 comes from the clamp and not
    // from the field's edge.
    for (Vec2 d : c.drags) Drag(d);
    float k = pc->mouseSensitivity / 10.f;
    float expect = c.clampHigh ? 85.f : c.clampLow ? -60.f : v0 + c.tilt * k;
    EXPECT_NEAR(pc->verticalRotation, expect, 1e-3f) << c.name;
    // The camera's x angle runs against verticalRotation, and Pitch folds angles above 180: 275
    // becomes -85, which is 85 up.
    EXPECT_NEAR(Pitch(pc), -pc->verticalRotation, 1e-2f) << c.name;
    EXPECT_NEAR(engine::DeltaAngle(y0, pc->node()->eulerAngles().y), c.yaw * k, 1e-2f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Drags, LookAround,
    ::testing::Values(LookCase{"ten pixels up looks up", {{0.f, 10.f}}, 10.f, 0.f},
                      LookCase{"ten pixels down looks down", {{0.f, -10.f}}, -10.f, 0.f},
                      LookCase{"sideways turns only the avatar", {{40.f, 0.f}, {-10.f, 0.f}}, 0.f, 30.f},
                      LookCase{"repeated drags up stop at 85 above", {{0.f, 120.f}, {0.f, 120.f}, {0.f, 120.f}}, 0.f, 0.f, true},
                      LookCase{"repeated drags down stop at 60 below", {{0.f, -120.f}, {0.f, -120.f}}, 0.f, 0.f, false, true}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(ThrowScene, NoDragTurnsWhileNotPlaying) {
    gc->isPlaying = false;
    float v0 = pc->verticalRotation;
    Drag({0.f, 30.f});
    EXPECT_FLOAT_EQ(pc->verticalRotation, v0);
}

TEST_F(ThrowScene, AWildMonsterDrawsTheAvatarsEyeWhenNotPlaying) {
    EnemyMonster* e = SpawnWild(1, map->enemiesPos[2]->position());
    ASSERT_NE(e, nullptr);
    gc->isPlaying = false;
    ts.StepSeconds(3.f);
    Vec3 to = e->node()->position() - pc->node()->position();
    Vec3 f = pc->node()->forward();
    // Only the heading counts: atan2(x, z) drops the height, and DeltaAngle keeps the comparison
    // right across the 360 wrap.
    EXPECT_NEAR(engine::DeltaAngle(glm::degrees(std::atan2(f.x, f.z)), glm::degrees(std::atan2(to.x, to.z))), 0.f, 2.f);
}

// Two fingers on the field: the look follows the one that began the drag, whatever the other
// does, and stops when that one lifts.
TEST_F(ThrowScene, OnlyTheFingerThatBeganTheDragMovesTheView) {
    const float k = pc->mouseSensitivity / 10.f;
    float v0 = pc->verticalRotation, y0 = pc->node()->eulerAngles().y;
    auto turned = [&] { return engine::DeltaAngle(y0, pc->node()->eulerAngles().y); };
    events->PointerDown({100.f, 300.f}, 0);
    ts.Step();
    events->PointerMove({110.f, 300.f}, 0);
    ts.Step(2);
    EXPECT_NEAR(turned(), 10.f * k, 1e-2f);

    // A second finger comes, drags far and lifts: the view stays.
    events->PointerDown({600.f, 1000.f}, 1);
    ts.Step(2);
    events->PointerMove({300.f, 400.f}, 1);
    ts.Step(2);
    events->PointerUp({300.f, 400.f}, 1);
    ts.Step(2);
    // The second finger's press and lift must leave the field's owner alone; its drag of 300 left
    // and 600 down would otherwise show in both angles.
    EXPECT_EQ(field->PointerId, 0);
    EXPECT_TRUE(field->Pressed);
    EXPECT_NEAR(turned(), 10.f * k, 1e-2f);
    EXPECT_NEAR(pc->verticalRotation, v0, 1e-3f);

    // The first finger still aims.
    events->PointerMove({110.f, 320.f}, 0);
    ts.Step(2);
    EXPECT_NEAR(pc->verticalRotation, v0 + 20.f * k, 1e-3f);

    // Once it lifts, a finger still down moves nothing until it presses anew.
    events->PointerDown({500.f, 900.f}, 1);
    ts.Step();
    // The second finger went down while the first still owned the field, so it must not inherit
    // the drag: after finger 0 lifts, the field counts as unpressed although finger 1 is still
    // touching.
    events->PointerUp({110.f, 320.f}, 0);
    ts.Step();
    EXPECT_FALSE(field->Pressed);
    events->PointerMove({520.f, 950.f}, 1);
    ts.Step(2);
    EXPECT_NEAR(pc->verticalRotation, v0 + 20.f * k, 1e-3f);
    EXPECT_NEAR(turned(), 10.f * k, 1e-2f);
    events->PointerUp({520.f, 950.f}, 1);
    ts.Step();
}

// A drag turns the view by the distance the finger went on the screen, in window points: on a
// dense screen (three drawable pixels a point) the same finger movement covers three times the
// pixels and turns the view just as far.
TEST_F(ThrowScene, ADragTurnsByWindowPointsWhateverThePixelDensity) {
    const float k = pc->mouseSensitivity / 10.f;
    auto& screen = engine::Screen::Of(s);
    for (float density : {1.f, 3.f}) {
        SCOPED_TRACE(density);
        screen.dpiScale = density;
        // Read afresh on each round, because the round before leaves the view turned.
        float y0 = pc->node()->eulerAngles().y, v0 = pc->verticalRotation;
        events->PointerDown({100.f, 300.f}, 0);
        ts.Step();
        // At density 3 the finger moves 36 by 18 pixels, which is again 12 by 6 points.
        events->PointerMove({100.f + 12.f * density, 300.f + 6.f * density}, 0);
        ts.Step(2);
        events->PointerUp({100.f + 12.f * density, 300.f + 6.f * density}, 0);
        ts.Step();
        EXPECT_NEAR(engine::DeltaAngle(y0, pc->node()->eulerAngles().y), 12.f * k, 1e-2f);
        EXPECT_NEAR(pc->verticalRotation, v0 + 6.f * k, 1e-3f);
    }
}

// Every release on the field runs the release rules, so a second finger's tap still throws
// the held monster; the aiming finger goes on aiming.
TEST_F(ThrowScene, ASecondFingersReleaseThrowsWhileTheFirstAims) {
    FillSlot(1, 2);
    ChooseAndHold(1);
    events->PointerDown({100.f, 300.f}, 0);
    ts.Step();
    events->PointerDown({600.f, 1000.f}, 1);
    ts.StepSeconds(0.3f);
    events->PointerUp({600.f, 1000.f}, 1);
    ts.Step();
    ASSERT_TRUE(ts.StepUntil([&] { return !FlyingHandBalls().empty(); }, 1.f));
    // Taken after the throw, so that only the ten pixels dragged next count. The first finger has
    // been down all along and needs no new press.
    float v0 = pc->verticalRotation;
    events->PointerMove({100.f, 310.f}, 0);
    ts.Step(2);
    EXPECT_NEAR(pc->verticalRotation, v0 + 10.f * pc->mouseSensitivity / 10.f, 1e-3f);
    events->PointerUp({100.f, 310.f}, 0);
    ts.Step();
}

TEST_F(ThrowScene, TheFirstPressInTheTutorialLooksAtTheWildMonster) {
    EnemyMonster* e = SpawnWild(1, map->enemiesPos[1]->position());
    ASSERT_NE(e, nullptr);
    // The tutorial level is played on the HUD.
    prefs->SetInt(game::StaticString::checkFirstTimePlay, 1);
    gc->tutorialLevel = 1;
    UIManager::ins->currentScreen = ScreenX::SIngame;
    UIManager::ins->ShowPopup(Popup::PTutorial1);
    Press();
    ts.Step();
    EXPECT_EQ(UIManager::ins->currentPopup, Popup::None);
    MoveBy({60.f, 40.f});  // free aiming for a while
    // This wait and the next bracket the change: play still runs 1.5 seconds after the free
    // aiming, and by 2.1 seconds the second popup is up and play has stopped.
    ts.StepSeconds(1.5f);
    EXPECT_TRUE(gc->isPlaying);
    ts.StepSeconds(0.6f);
    EXPECT_EQ(UIManager::ins->currentPopup, Popup::PTutorial2);
    // The field has dropped the press although the pointer is still down; the view then turns by
    // itself to a point half a unit above the monster's origin.
    EXPECT_FALSE(field->Pressed);
    EXPECT_FALSE(gc->isPlaying);
    ts.StepSeconds(0.6f);
    Vec3 to = glm::normalize(e->node()->position() + Vec3(0.f, 0.5f, 0.f) - pc->transMainCam->position());
    EXPECT_GT(glm::dot(to, pc->transMainCam->forward()), std::cos(glm::radians(3.f)));
    Release();
}

TEST_F(ThrowScene, SetupAgainBuildsTheNewlyEquippedGlove) {
    ASSERT_GT(gc->allGloves.size(), 3u);
    // A weak pointer, because the old hand's node is destroyed and a plain pointer could not tell.
    std::weak_ptr<Node> oldHand = pc->handEvents->node()->weak();
    prefs->SetInt(game::StaticString::saveUsingGloves, 3);
    pc->Setup();
    ts.Step();
    EXPECT_TRUE(oldHand.expired());
    EXPECT_EQ(pc->handEvents->handType, gc->allGloves[3]->handType);
    EXPECT_EQ(pc->transMainCam->GetComponentsInChildren<HandEvents>().size(), 1u);
    // The player keeps its own pointers to the hand's animator and attack point, and after the
    // swap both must belong to the new glove and not to the destroyed one.
    EXPECT_EQ(pc->animator, pc->handEvents->handAnimator);
    EXPECT_EQ(pc->attackPos, pc->handEvents->attackPos);
    EXPECT_TRUE(pc->animator->IsName(pc->clipIdle1));
    EXPECT_EQ(pc->handEvents->player, pc);
    // The new hand throws as the old one did.
    FillSlot(1, 2);
    ChooseAndHold(1);
    EXPECT_TRUE(pc->handEvents->newBall && pc->handEvents->newBall->IsChildOf(pc->attackPos));
}

// ---- the hand's ball ----------------------------------------------------------------------------

TEST_F(ThrowScene, ChoosingASlotPutsItsBoxInTheHand) {
    FillSlot(1, 1);
    ChooseAndHold(1);
    ASSERT_NE(pc->handEvents->newBall, nullptr);
    EXPECT_TRUE(pc->handEvents->newBall->activeInHierarchy());
    EXPECT_EQ(pc->handEvents->newBall->sourceTemplate(), pc->normalBox->sourceTemplate());
    ASSERT_NE(pc->handEvents->monsterOnHand, nullptr);
    EXPECT_TRUE(pc->handEvents->monsterOnHand->IsChildOf(pc->handEvents->newBall));

    // An empty slot: the empty capture box, nothing inside; the old box is gone.
    std::weak_ptr<Node> old = pc->handEvents->newBall->weak();
    ChooseAndHold(2);
    ts.Step();
    EXPECT_TRUE(old.expired());
    ASSERT_NE(pc->handEvents->newBall, nullptr);
    EXPECT_EQ(pc->handEvents->newBall->sourceTemplate(), pc->emptyBox->sourceTemplate());
    EXPECT_EQ(pc->handEvents->monsterOnHand, nullptr);
}

TEST_F(ThrowScene, AFinalFormComesInTheVipBox) {
    int finalID = -1;
    // A negative IDMonsterEvolve marks a species with no further form. The ID is looked up because
    // the fixture picks its final form while loading the catalogue; finalID stays -1 if there is
    // none.
    for (MonsterInfo* m : gc->allMonster)
        if (m->IDMonsterEvolve < 0) finalID = m->ID;
    ASSERT_GT(finalID, 0);
    FillSlot(1, finalID);
    ChooseAndHold(1);
    ASSERT_NE(pc->handEvents->newBall, nullptr);
    EXPECT_EQ(pc->handEvents->newBall->sourceTemplate(), pc->vipBox->sourceTemplate());
}

TEST_F(ThrowScene, NoBallIsTakenWhileNotPlaying) {
    FillSlot(1, 1);
    gc->isPlaying = false;
    Choose(1);
    ts.StepSeconds(1.f);
    EXPECT_EQ(pc->handEvents->newBall, nullptr);
}

// ---- throwing ---------------------------------------------------------------------------------

struct AimCase {
    const char* name;
    bool sky;  // aim into the empty sky, else at the ground a few metres ahead
};

class ThrowAim : public ThrowScene, public ::testing::WithParamInterface<AimCase> {};

TEST_P(ThrowAim, ReleaseThrowsTheBallAlongTheAim) {
    FillSlot(1, 2);
    ChooseAndHold(1);
    Press();
    Vec3 expectAim;
    if (GetParam().sky) {
        MoveBy({0.f, 150.f});  // well above the horizon: nothing under the crosshair
        // With nothing hit, AimPoint is expected to fall back to a point 100 units out along the
        // camera's forward.
        expectAim = pc->transMainCam->position() + pc->transMainCam->forward() * 100.f;
    } else {
        expectAim = pc->node()->position() + Vec3(1.f, 0.f, 5.f);
        AimCrosshair(expectAim);
    }
    EXPECT_NEAR(glm::length(pc->AimPoint() - expectAim), 0.f, 0.1f);
    ts.StepSeconds(0.3f);
    Release();
    EXPECT_TRUE(pc->animator->IsName("ThrowMons"));
    MonsterBall* ball = nullptr;
    // The assignment inside the condition keeps the ball from the first frame it is seen, before
    // gravity or a landing can change much.
    ASSERT_TRUE(ts.StepUntil([&] { return !FlyingHandBalls().empty() && (ball = FlyingHandBalls()[0]); }, 1.f));
    ASSERT_EQ(gc->listBallSpawned.size(), 1u);
    EXPECT_EQ(gc->listBallSpawned[0], ball->node());
    EXPECT_EQ(pc->handEvents->newBall, nullptr);  // it left the hand
    EXPECT_EQ(Plays("Throw"), 1);
    // The launch velocity is a forward push towards the aim plus throwUpForce along the camera's
    // up. Taking the up part off leaves a vector that should point from the ball to the aim point
    // with the length throwForwardForce; the tolerances leave room for the first moments of
    // flight.
    Vec3 v = ball->rb->velocity() - pc->transMainCam->up() * pc->throwUpForce;
    Vec3 want = glm::normalize(expectAim - ball->node()->position());
    EXPECT_GT(glm::dot(glm::normalize(v), want), std::cos(glm::radians(4.f))) << GetParam().name;
    EXPECT_NEAR(glm::length(v), pc->throwForwardForce, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Aims, ThrowAim, ::testing::Values(AimCase{"ground ahead", false}, AimCase{"empty sky", true}),
                         [](const auto& info) { return info.param.sky ? std::string("sky") : std::string("ground"); });

TEST_F(ThrowScene, ABallOnTheGroundReleasesTheMonsterThere) {
    FillSlot(1, 2);
    ChooseAndHold(1);
    Press();
    AimCrosshair(pc->node()->position() + Vec3(0.f, 0.f, 4.f));
    Release();
    ASSERT_TRUE(ts.StepUntil([&] { return !FlyingHandBalls().empty(); }, 1.f));
    Vec3 last{0.f};
    ASSERT_TRUE(ts.StepUntil([&] {
        // The ball may be gone once the monster appears, so its position is noted every frame and
        // the last one seen is compared with where the monster stands.
        auto b = FlyingHandBalls();
        if (!b.empty()) last = b[0]->node()->position();
        return !gc->listPlayerMonster.empty();
    }, 4.f));
    ASSERT_EQ(gc->listPlayerMonster.size(), 1u);
    PlayerMonster* m = gc->listPlayerMonster[0];
    EXPECT_EQ(m->info->ID, 2);
    EXPECT_EQ(m->btnControllThisMonster, Slot(1)->slot);
    EXPECT_TRUE(Slot(1)->slot->isSpawnedObj);
    EXPECT_LT(glm::length(m->node()->position() - last), 0.6f);
    EXPECT_GT(m->node()->position().z, pc->node()->position().z + 1.f);
    EXPECT_EQ(Plays("Pop"), 1);
    EXPECT_EQ(Plays("ThrowFail"), 0);
    // The controller's list is empty as soon as the monster is out, while the ball object gets one
    // more frame to go.
    EXPECT_TRUE(gc->listBallSpawned.empty());
    ts.Step();
    EXPECT_TRUE(FlyingHandBalls().empty());

    // The slot is spent: a second throw of it does nothing.
    ChooseAndHold(1);
    Press();
    Release();
    ts.StepSeconds(1.f);
    EXPECT_TRUE(FlyingHandBalls().empty());
    EXPECT_EQ(gc->listPlayerMonster.size(), 1u);
}

TEST_F(ThrowScene, ABallAtAWallComesBackToTheHand) {
    FillSlot(1, 2);
    // The wall stands from 0 to 4 units above the avatar's origin and its near face is 3 - 0.2 =
    // 2.8 units ahead, so an aim at height 1.6 meets it before any ground.
    Wall(3.f);
    ChooseAndHold(1);
    Press();
    AimCrosshair(pc->node()->position() + Vec3(0.f, 1.6f, 3.f));
    Release();
    ASSERT_TRUE(ts.StepUntil([&] { return Plays("ThrowFail") == 1; }, 2.f));
    ASSERT_FALSE(FlyingHandBalls().empty());
    std::weak_ptr<Node> ball = FlyingHandBalls()[0]->node()->weak();
    // Together with the wait below this brackets the way home: 0.7 seconds after the hit the ball
    // is near the hand, and by 0.9 it has been destroyed.
    ts.StepSeconds(0.7f);
    ASSERT_FALSE(ball.expired());
    EXPECT_LT(glm::length(ball.lock()->position() - pc->attackPos->position()), 0.6f);
    ts.StepSeconds(0.2f);
    EXPECT_TRUE(ball.expired());
    EXPECT_TRUE(gc->listBallSpawned.empty());
    EXPECT_TRUE(gc->listPlayerMonster.empty());
    EXPECT_EQ(Plays("Pop"), 0);
    EXPECT_FALSE(Slot(1)->slot->isSpawnedObj);
    // The hand takes a fresh ball and can throw again.
    ASSERT_TRUE(ts.StepUntil([&] { return pc->animator->IsName(pc->clipHoldMons) && pc->handEvents->newBall; }, 2.f));
}

struct LostCase {
    const char* name;
    bool sea;  // the map's sea catches the ball, else it falls off a map without one
};

class LostBall : public ThrowScene, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostBall, ABallThatMissesTheGroundComesBack) {
    // Nothing to land on in front of the avatar.
    map->node()->Find("Layout/Ground")->SetActive(false);
    if (!GetParam().sea) map->node()->Find("Layout/SeaVolume")->SetActive(false);
    FillSlot(1, 2);
    ChooseAndHold(1);
    Press();
    MoveBy({0.f, 40.f});
    Release();
    float lowest = 1e9f;
    ASSERT_TRUE(ts.StepUntil([&] {
        for (MonsterBall* b : FlyingHandBalls()) lowest = std::min(lowest, b->node()->position().y);
        return Plays("ThrowFail") == 1;
    }, 6.f)) << GetParam().name;
    // The sea takes it at its surface; without one it is given up well below the map.
    if (GetParam().sea) EXPECT_GT(lowest, -3.f);
    else EXPECT_LT(lowest, pc->transMainCam->position().y - 20.f);
    // The sound marks the miss; the ball still has to come back, so the list gets up to a second
    // to empty.
    ASSERT_TRUE(ts.StepUntil([&] { return gc->listBallSpawned.empty(); }, 1.f));
    EXPECT_TRUE(gc->listPlayerMonster.empty());
    EXPECT_FALSE(Slot(1)->slot->isSpawnedObj);
    EXPECT_TRUE(ts.StepUntil([&] { return pc->animator->IsName(pc->clipHoldMons) && pc->handEvents->newBall; }, 2.f));
}

INSTANTIATE_TEST_SUITE_P(Misses, LostBall, ::testing::Values(LostCase{"into the sea", true}, LostCase{"off the edge", false}),
                         [](const auto& info) { return info.param.sea ? std::string("sea") : std::string("noSea"); });

TEST_F(ThrowScene, AShortPressWithAMonsterStillThrows) {
    FillSlot(1, 2);
    ChooseAndHold(1);
    Press();
    // A filled slot needs no long hold: 0.2 seconds is enough to throw, and the press brings up no
    // beam.
    ts.StepSeconds(0.2f);
    Release();
    ASSERT_TRUE(ts.StepUntil([&] { return !FlyingHandBalls().empty(); }, 1.f));
    EXPECT_EQ(BeamCount(), 0);
}

TEST_F(ThrowScene, NoThrowWhileMovingOrCatching) {
    FillSlot(1, 2);
    for (int which = 0; which < 2; ++which) {
        // The hand is made ready before this round's flags are set, so the test is about the
        // release and not about taking the ball. The second round takes its ball with isMoving
        // still on from the first.
        ChooseAndHold(1);
        gc->isMoving = which == 0;
        gc->isCatching = which == 1;
        Press();
        Release();
        ts.StepSeconds(1.f);
        EXPECT_TRUE(FlyingHandBalls().empty()) << which;
        EXPECT_FALSE(Slot(1)->slot->isSpawnedObj) << which;
    }
}

// ---- auto-throw -----------------------------------------------------------------------------------

TEST_F(ThrowScene, AutoThrowSendsTheFirstFiveLivingSlots) {
    std::vector<int> ids = {1, 2, 3, 101, 102, 103, 1};
    for (int i = 0; i < 7; ++i) FillSlot(i + 1, ids[size_t(i)]);
    // Dead slots are skipped and use up none of the five throws: with slot 3 out, the balls come
    // from slots 1, 2, 4, 5 and 6, and slot 7, the sixth living one, stays behind.
    bar->team->MarkDead(Slot(3)->slot);
    pc->animator->SetTrigger("AutoThrow");
    ASSERT_TRUE(ts.StepUntil([&] { return !gc->listBallSpawned.empty(); }, 1.5f));
    EXPECT_EQ(gc->listBallSpawned.size(), 5u);
    ASSERT_TRUE(ts.StepUntil([&] { return !gc->listPlayerMonster.empty(); }, 2.f));
    // The first landing empties the list while the others still fly.
    EXPECT_TRUE(gc->listBallSpawned.empty());
    ASSERT_TRUE(ts.StepUntil([&] { return gc->listPlayerMonster.size() == 5u; }, 0.5f));
    ts.StepSeconds(0.5f);
    EXPECT_EQ(gc->listPlayerMonster.size(), 5u);
    std::vector<int> slotsUsed = {1, 2, 4, 5, 6};
    for (size_t k = 0; k < slotsUsed.size(); ++k) {
        BtnChoseMonster* slot = Slot(slotsUsed[k]);
        PlayerMonster* found = nullptr;
        for (PlayerMonster* m : gc->listPlayerMonster)
            if (m->btnControllThisMonster == slot->slot) found = m;
        ASSERT_NE(found, nullptr) << "slot " << slotsUsed[k];
        EXPECT_EQ(found->info->ID, slot->slot->IDMonster);
        // Places follow the throwing order and not the slot number: slot 4 is the third thrown (k
        // = 2) and lands on place 2. The distance below leaves out the height.
        Vec3 place = map->playerMonsterPos[k]->position();
        EXPECT_LT(glm::length(Vec3(found->node()->position().x - place.x, 0.f, found->node()->position().z - place.z)), 0.3f)
            << "slot " << slotsUsed[k];
    }
    for (PlayerMonster* m : gc->listPlayerMonster) EXPECT_NE(m->btnControllThisMonster, Slot(7)->slot);
    EXPECT_FALSE(Slot(3)->slot->monsterSpawned);
}

TEST_F(ThrowScene, AutoBallsClearedInFlightReleaseNobody) {
    for (int i = 1; i <= 3; ++i) FillSlot(i, i);
    pc->animator->SetTrigger("AutoThrow");
    ASSERT_TRUE(ts.StepUntil([&] { return gc->listBallSpawned.size() == 3u; }, 1.5f));
    // The reset falls in mid-flight. The two seconds after it outlast a full flight, so a ball
    // that was still going to land would have released its monster by then.
    ts.StepSeconds(0.5f);
    gc->ResetMonsterBallBoss(false);
    ts.StepSeconds(2.f);
    EXPECT_TRUE(gc->listPlayerMonster.empty());
    EXPECT_EQ(Plays("Pop"), 0);
    // The pooled balls fly again on the next auto-throw, each to its own place.
    pc->animator->SetTrigger("AutoThrow");
    ASSERT_TRUE(ts.StepUntil([&] { return gc->listPlayerMonster.size() == 3u; }, 3.f));
    // A landing left over from the cleared throw would add a fourth monster, so the count is
    // checked again a second later.
    ts.StepSeconds(1.f);
    EXPECT_EQ(gc->listPlayerMonster.size(), 3u);
}

TEST_F(ThrowScene, ArenaAutoThrowSendsTheStoredTeamWithoutSlots) {
    gc->isInArena = true;
    prefs->SetInt(game::StaticString::saveArenaMonster0, 1);
    // Zero stands for an empty team place, so only places 0 and 2 throw and two monsters are
    // expected.
    prefs->SetInt(game::StaticString::saveArenaMonster1, 0);
    prefs->SetInt(game::StaticString::saveArenaMonster2, 102);
    prefs->SetInt(game::StaticString::saveArenaMonster3, 0);
    prefs->SetInt(game::StaticString::saveArenaMonster4, 0);
    pc->animator->SetTrigger("AutoThrow");
    ASSERT_TRUE(ts.StepUntil([&] { return gc->listPlayerMonster.size() == 2u; }, 3.f));
    for (PlayerMonster* m : gc->listPlayerMonster) EXPECT_EQ(m->btnControllThisMonster, nullptr);
    // Team place 2 lands on the map's third place.
    Vec3 place = map->playerMonsterPos[2]->position();
    // The empty place 1 keeps its number here instead of being closed up as a dead slot is. The
    // flag starts false, so a missing species 102 fails the check as well.
    bool atPlace = false;
    for (PlayerMonster* m : gc->listPlayerMonster)
        if (m->info->ID == 102) atPlace = glm::length(Vec3(m->node()->position().x - place.x, 0.f, m->node()->position().z - place.z)) < 0.3f;
    EXPECT_TRUE(atPlace);
}

}  // namespace
}  // namespace throw_test
