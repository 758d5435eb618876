// What a wild monster does on the map: fights the player's monsters, walks at the avatar,
// ends the level only from close by, can be caught, and comes back from the pool whole.
#include <gtest/gtest.h>

#include "engine/nav/path_agent.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/monster_util.h"
#include "game/monsters/player_monster.h"
#include "game/player/player_controller.h"
#include "tests/support/game_fixture.h"

using testing_support::GameFixture;
using SS = game::StaticString;

namespace {

// A normal level of one wild species at `level`, already playing.
struct Fight : GameFixture {
    // Builds a one-entry wave script: for species 5 and type 0 the entry reads "5,,,,,,,,,,,,0,0",
    // with the fields in between left empty. The stored level picks that entry. Both preferences
    // are written before the first step, which brings the wave onto the map, so a test may ask for
    // a wild monster as soon as the constructor returns.
    explicit Fight(int species, int level = 12, int type = 0, uint64_t seed = 3) : GameFixture(seed) {
        SetInt(SS::checkFirstTimePlay, 0);
        SetInt(SS::saveLevel, level);
        UseLevelScript(ScriptWith(level + 2, {{level, std::to_string(species) + ",,,,,,,,,,,,0," + std::to_string(type)}}));
        ts().Step();
        gc().isPlaying = true;
    }
    // Goes through at(), so a test that finds no wild monster stops with an exception instead of
    // reading past the list.
    EnemyMonster* Wild(size_t i = 0) { return gc().listEnemyMonster.at(i); }
    // Leaves one wild monster on the map.
    EnemyMonster* OnlyOne() {
        // Takes monsters from the back, so index 0 survives. They go straight to the pool and not
        // through OnDespawn, which would add the shrink time and start a win check.
        while (gc().listEnemyMonster.size() > 1) {
            auto* e = gc().listEnemyMonster.back();
            gc().listEnemyMonster.pop_back();
            PoolEnemyMonster::pool->Despawn(e->node());
        }
        return Wild();
    }
    // Puts a player's monster on the map without a throw or a slot. The buff step is therefore
    // called by hand here.
    PlayerMonster* Ally(int species, engine::Vec3 at) {
        engine::Node* n = PoolPlayerMonster::pool->Spawn(gc().FindMonster(species)->node(), at, engine::Identity());
        auto* pm = n->AddComponent<PlayerMonster>();
        pm->OnSpawnBuff();
        return pm;
    }
};

}  // namespace

TEST(WildMonster, FightsAPlayersMonsterInReachWithTheLevelMultiplier) {
    struct Case { int level; float m; };
    for (Case c : {Case{12, 0.55f}, Case{13, 0.85f}}) {
        SCOPED_TRACE(c.level);
        Fight f(5, c.level);
        EnemyMonster* wild = f.OnlyOne();
        // 1.5 units along negative z is close enough to be fought.
        engine::Vec3 front = wild->node()->position() + engine::Vec3(0, 0, -1.5f);
        PlayerMonster* ally = f.Ally(7, front);
        float start = ally->info->health;
        // Stepping stops at the first loss of health, so the difference measured below is one hit
        // and not a sum of several.
        bool hit = f.ts().StepUntil([&] { return ally->info->health < start; }, 8.f);
        ASSERT_TRUE(hit) << "no hit within 8 s";
        EXPECT_EQ(wild->target(), ally->node());
        EXPECT_EQ(wild->enemyState, EnemyMonsterState::Attack);
        // One hit costs the wild monster's dmg times the level multiplier: at dmg 10 that would be
        // 5.5 on level 12 and 8.5 on level 13.
        EXPECT_NEAR(start - ally->info->health, wild->info->dmg * c.m, 1e-3);
        EXPECT_FLOAT_EQ(ally->info->healthBar->value, ally->info->health);
    }
}

TEST(WildMonster, KillsAndThenWalksAtTheAvatar) {
    Fight f(5);
    EnemyMonster* wild = f.OnlyOne();
    PlayerMonster* ally = f.Ally(7, wild->node()->position() + engine::Vec3(0, 0, -1.5f));
    // With this little health left the first hit kills, so the test does not depend on how long a
    // full fight lasts.
    ally->info->health = 0.01f;
    ASSERT_TRUE(f.ts().StepUntil([&] { return f.gc().listPlayerMonster.empty(); }, 8.f));
    // Gives the wild monster time to drop the dead target and pick the avatar before its walk is
    // measured.
    f.ts().StepSeconds(0.5f);
    EXPECT_TRUE(wild->target()->CompareTag("Player"));
    engine::Vec3 avatar = f.gc().player->node()->position();
    // Taken only after the new target is set, so the gain of at least 0.5 units over the next two
    // seconds comes from walking at the avatar alone.
    float before = monster_util::GroundDistance(wild->node()->position(), avatar);
    f.ts().StepSeconds(2.f);
    EXPECT_LT(monster_util::GroundDistance(wild->node()->position(), avatar), before - 0.5f);
    EXPECT_NEAR(wild->pathAgent->maxSpeed, wild->info->moveSpeed / 1.5f, 1e-4);  // two thirds towards the avatar
}

TEST(WildMonster, OnlyAStrikeFromCloseByLosesTheLevel) {
    struct Case { float distance; bool loses; };
    // The two distances lie on either side of the limit: a strike from 6.5 units does nothing to
    // the level, one from 5.9 loses it.
    for (Case c : {Case{6.5f, false}, Case{5.9f, true}}) {
        SCOPED_TRACE(c.distance);
        Fight f(5);
        EnemyMonster* wild = f.OnlyOne();
        engine::Vec3 avatar = f.gc().player->node()->position();
        // The agent and the node are moved together, so that both agree on where the monster
        // stands when the strike is judged.
        wild->pathAgent->Warp(avatar + engine::Vec3(0, 0, c.distance));
        wild->node()->SetPosition(avatar + engine::Vec3(0, 0, c.distance));
        wild->SetTarget(f.gc().player->node());
        // The strike is called directly, with no step in between, so the monster cannot walk
        // closer and change the distance under test.
        wild->AttackEvents();
        EXPECT_EQ(f.gc().isLosing, c.loses);
        EXPECT_EQ(f.gc().isPlaying, !c.loses);
        if (!c.loses) {
            // A strike from too far away sends the monster back to running.
            EXPECT_EQ(wild->enemyState, EnemyMonsterState::Run);
        }
    }
}

TEST(WildMonster, ReachIsMeasuredOnTheGroundPlane) {
    // A 3-4-5 triangle: the height of 40 is dropped and sqrt(9 + 16) gives 5.
    EXPECT_FLOAT_EQ(monster_util::GroundDistance({0, 0, 0}, {3, 40, 4}), 5.f);
    Fight f(5);
    EnemyMonster* wild = f.OnlyOne();
    engine::Vec3 p = wild->node()->position();
    PlayerMonster* ally = f.Ally(7, p + engine::Vec3(0, 0, -1.f));
    wild->SetTarget(ally->node());
    // The true distance is now about 30, the ground distance 0.5. Only a check that ignores height
    // still chooses to attack.
    ally->node()->SetPosition(p + engine::Vec3(0, 30.f, -0.5f));  // far above, close on the ground
    wild->CheckDistanceToSetState();
    EXPECT_EQ(wild->enemyState, EnemyMonsterState::Attack);
}

TEST(WildMonster, TheCatchSucceedsOrFailsByTheRules) {
    struct Case { int species; int type; bool caught; };
    // Type 0 lets the ordinary species be caught. Types 1 and 2 must both fail, whatever the
    // species.
    for (Case c : {Case{5, 0, true}, Case{5, 1, false}, Case{201, 2, false}}) {
        SCOPED_TRACE(std::to_string(c.species) + " type " + std::to_string(c.type));
        Fight f(5, 12, c.type);
        auto& gc = f.gc();
        // The script's own wave is cleared and given 12 steps to go, so the wave spawned next
        // holds exactly the one monster that Wild() returns.
        gc.ResetMonsterBallBoss(true);
        f.ts().Step(12);
        gc.SpawnWave(1, 0, {c.species});
        EnemyMonster* wild = f.Wild();
        // Read before the catch begins, because the catch changes the size and a failed one has to
        // restore this value.
        float scale = wild->node()->localScale().x;
        wild->OnCatching();
        EXPECT_TRUE(gc.isCatching);
        EXPECT_TRUE(f.ts().StepUntil([&] { return !gc.isCatching; }, 6.f));
        f.ts().StepSeconds(1.1f);  // a caught monster leaves the map a second later
        auto collection = gc.LoadMonsterCollection();
        bool inCollection = std::find(collection.begin(), collection.end(), c.species) != collection.end();
        EXPECT_EQ(inCollection, c.caught);
        if (c.caught) {
            EXPECT_TRUE(gc.listEnemyMonster.empty());
            EXPECT_EQ(gc.chosenMonster, c.species);
        } else {
            ASSERT_EQ(gc.listEnemyMonster.size(), 1u);
            EXPECT_NEAR(wild->node()->localScale().x, scale, 1e-3);  // back to its spawn size
        }
    }
}

TEST(WildMonster, AFinalFormIsCaughtFourTimesInFive) {
    int caught = 0, tries = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        // Each try is a fresh level with its own seed, so the tries are independent and the total
        // is the same on every run.
        Fight f(201, 12, 0, seed);
        auto* wild = f.OnlyOne();
        wild->OnCatching();
        f.ts().StepUntil([&] { return !f.gc().isCatching; }, 6.f);
        // The monster is still listed when isCatching clears. Without this wait a success would be
        // counted as a failure.
        f.ts().StepSeconds(1.1f);
        caught += f.gc().listEnemyMonster.empty();
        ++tries;
    }
    // With 40 tries the tolerance accepts roughly 26 to 38 catches around the expected 32.
    EXPECT_NEAR(double(caught) / tries, 0.8, 0.15);
}

TEST(WildMonster, DeathReturnsItToThePoolWithFullHealthNextTime) {
    Fight f(5);
    auto& gc = f.gc();
    EnemyMonster* wild = f.OnlyOne();
    engine::Node* node = wild->node();
    // Leaves a low value behind on the instance, so a respawn that did not refill the health would
    // show.
    wild->info->health = 1.f;
    wild->OnDespawn(true);
    f.ts().StepSeconds(0.3f);
    EXPECT_FALSE(node->activeSelf());
    EXPECT_TRUE(gc.listEnemyMonster.empty());
    // Asks for the same species again, so the pool can hand back the instance that has just died.
    engine::Node* again = gc.SpawnEnemyMonster(gc.FindMonster(5), gc.currentMap->enemiesPos[0]->position(), engine::Identity());
    EXPECT_EQ(again, node);  // the same pooled instance
    auto* info = again->GetComponent<MonsterInfo>();
    EXPECT_FLOAT_EQ(info->health, info->maxHealth);
    // Dying shrinks the node, so a respawn has to set the scale anew, to one and a half times
    // scaleIndex.
    EXPECT_NEAR(again->localScale().x, info->scaleIndex * 1.5f, 1e-4);
    EXPECT_EQ(again->GetComponent<EnemyMonster>()->enemyState, EnemyMonsterState::Idle);
}

// An evolution resets the map as it starts: the wild monsters then leave as ever, back to the
// pool, without a win check; none stays behind shrunk to nothing.
TEST(WildMonster, ADeathDuringAnEvolutionStillReturnsItToThePool) {
    Fight f(5);
    auto& gc = f.gc();
    EnemyMonster* wild = f.OnlyOne();
    engine::Node* node = wild->node();
    // Set before the reset, so that the wild monster's death already runs under the evolution.
    gc.isEvolving = true;
    gc.ResetMonsterBallBoss(false);
    f.ts().StepSeconds(0.3f);
    EXPECT_FALSE(node->activeSelf());
    EXPECT_FALSE(PoolEnemyMonster::pool->IsSpawned(node));
    EXPECT_EQ(PoolEnemyMonster::pool->SpawnedCount(), 0);
    EXPECT_FALSE(gc.winChecked);
    gc.isEvolving = false;
}
