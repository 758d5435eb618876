// The boss of a boss level: what it throws, when it faces the avatar, and its rounds.
#include <gtest/gtest.h>

#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/player/boss_controller.h"
#include "game/player/player_controller.h"
#include "game/ui/mask_effect.h"
#include "engine/ui/graphics.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"

using testing_support::GameFixture;
using SS = game::StaticString;

namespace {
// Starts a game on level 3 with that level's script row made from the test's text. The row ends
// with the upgrade count, and the constructor appends the kind as one more cell.
struct BossGame : GameFixture {
    explicit BossGame(const std::string& row, int kind) : GameFixture(4) {
        SetInt(SS::checkFirstTimePlay, 0);
        // The saved level has to match the key 3 in the script below, or the boss row would not be
        // the one played.
        SetInt(SS::saveLevel, 3);
        UseLevelScript(ScriptWith(5, {{3, row + "," + std::to_string(kind)}}));
        ts().Step();
    }
    BossController& boss() { return *gc().currentBoss; }
};
}  // namespace

// PlanThrow is read without throwing anything. Template 1 marks an upgraded ball: with a count of
// 2 and three balls, the first two get it and the third stays at 0.
TEST(BossThrow, UpgradesGoToTheFirstBallsThatCanEvolve) {
    struct Case { const char* row; int kind; size_t balls; std::vector<int> templates; };
    const Case cases[] = {
        {"5,7,,,,,,,,,,,2", 1, 3, {1, 1, 0}},   // only evolvable species, two upgrades
        {"201,203,,,,,,,,,,,2", 1, 3, {0, 0, 0}},  // only final forms: no upgrade whatever the count
        {"5,,,,,,,,,,,,1", 2, 5, {1, 0, 0, 0, 0}},  // a super boss throws five
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        BossGame g(c.row, c.kind);
        auto plan = g.boss().PlanThrow();
        ASSERT_EQ(plan.size(), c.balls);
        for (size_t k = 0; k < plan.size(); ++k) {
            EXPECT_EQ(plan[k].ballTemplate, c.templates[k]) << k;
            EXPECT_EQ(plan[k].place, int(k));
            // The rows that yield upgrades name only species 5 and 7, so an ID above 100 shows
            // that the ball carries the evolved form.
            if (plan[k].ballTemplate == 1) { EXPECT_GT(plan[k].species->ID, 100); }
        }
    }
}

TEST(BossThrow, BallsBurstIntoWildMonstersOnTheirPlaces) {
    BossGame g("5,,,,,,,,,,,,0", 1);
    auto& gc = g.gc();
    // The throw is called directly, without the intro; the three balls are listed at once, before
    // any time passes.
    g.boss().ThrowMonster();
    EXPECT_EQ(gc.listBallSpawned.size(), 3u);
    g.ts().StepSeconds(1.7f);
    ASSERT_EQ(gc.listEnemyMonster.size(), 3u);
    // The row asks for no upgrades, so each monster must still be species 5.
    for (auto* e : gc.listEnemyMonster) EXPECT_EQ(e->info->ID, 5);
    EXPECT_TRUE(gc.listBallSpawned.empty());
}

TEST(BossThrow, TheBossFacesTheAvatarOnlyWhenNobodyPlays) {
    BossGame g("5,,,,,,,,,,,,0", 1);
    auto& gc = g.gc();
    // Gives the cosine of the angle between the boss's forward and the way to the avatar, 1
    // meaning straight at it. Height is removed first so that a difference in level does not
    // count.
    auto facing = [&] {
        engine::Vec3 to = gc.player->node()->position() - g.boss().node()->position();
        to.y = 0.f;
        return glm::dot(glm::normalize(to), g.boss().node()->forward());
    };
    // Turning the boss aside first means the last check can pass only if it really turns back.
    g.boss().node()->SetRotation(engine::Euler(0, 90, 0));
    gc.isPlaying = true;
    g.ts().Step(2);
    float whilePlaying = facing();
    gc.isPlaying = false;
    g.ts().Step(2);
    EXPECT_LT(whilePlaying, 0.99f);
    // A cosine of 0.999 allows about 2.6 degrees of error, while 0.99 above is about 8 degrees.
    EXPECT_GT(facing(), 0.999f);
}

TEST(BossRounds, AClearedRoundBringsTheNextUntilTheLastThenTheWin) {
    BossGame g("5,,,,,,,,,,,,0", 1);
    auto& gc = g.gc();
    BossController& boss = g.boss();
    // The round limit is set before the intro starts, so the whole run uses three rounds.
    boss.maxRound = 3;
    gc.StartBossIntro();
    ASSERT_TRUE(g.ts().StepUntil([&] { return gc.isPlaying && !gc.listEnemyMonster.empty(); }, 15.f));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(boss.bossRound, round);
        g.ts().StepSeconds(1.f);  // the round's monsters are on the map
        // The loop runs over a copy because despawning takes monsters out of the live list.
        for (EnemyMonster* e : std::vector(gc.listEnemyMonster)) e->OnDespawn(false);
        if (round < 3) {
            // Movement marks the end of the cleared round, and play with monsters on the field
            // marks the next one. After round 3 neither wait applies, and the win screen must
            // follow instead.
            ASSERT_TRUE(g.ts().StepUntil([&] { return gc.isMoving; }, 3.f));
            ASSERT_TRUE(g.ts().StepUntil([&] { return gc.isPlaying && !gc.listEnemyMonster.empty(); }, 15.f));
        }
    }
    EXPECT_TRUE(g.ts().StepUntil([&] { return UIManager::ins->currentScreen == ScreenX::SWin; }, 10.f));
}

TEST(MaskEffect, TheCameraPassTintsAndDarkensTheRimWhileOn) {
    BossGame g("5,,,,,,,,,,,,0", 1);
    auto* mask = g.gc().mainCam->GetComponent<MaskEffect>();
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(mask->overlay(), nullptr);
    EXPECT_TRUE(mask->overlay()->activeInHierarchy());
    mask->mat->tint = engine::Color(1.f, 0.f, 0.f, 0.5f);
    mask->mat->vignette = 0.8f;
    // The material's values reach the overlay during a step: the tint's alpha of 0.5 goes to the
    // Tint image and the vignette of 0.8 becomes the Rim image's alpha.
    g.ts().Step();
    auto* tint = mask->overlay()->Find("Tint")->GetComponent<engine::ui::Image>();
    auto* rim = mask->overlay()->Find("Rim")->GetComponent<engine::ui::Image>();
    EXPECT_FLOAT_EQ(tint->color.a, 0.5f);
    EXPECT_FLOAT_EQ(rim->color.a, 0.8f);
    EXPECT_FALSE(tint->raycastTarget);  // taps go through to the game
    // Disabling hides the overlay at once, with no step in between.
    mask->SetEnabled(false);
    EXPECT_FALSE(mask->overlay()->activeInHierarchy());
}
