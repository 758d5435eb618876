// Level loading and the wild side, on the real main scene and content.
#include <gtest/gtest.h>

#include <map>

#include "engine/nav/path_agent.h"
#include "engine/render/components.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/monster_util.h"
#include "game/monsters/player_monster.h"
#include "game/player/boss_controller.h"
#include "game/player/player_controller.h"
#include "game/services/manager_ads.h"
#include "game/ui/s_home.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using testing_support::GameFixture;
using SS = game::StaticString;

namespace {

// Steps the real game scene under a fixture and checks what level start-up leaves in the game
// controller. Most tests write a level script and a saved level, run one frame so that the level
// loads, then read the wild monster list, the current boss and the current map. In a script row
// the leading columns list monster kinds, and the last two give the evolved count and the level
// type (0 normal, 1 boss, 2 super boss). Tests that spawn again on a running game first clear the
// old wave with ResetMonsterBallBoss.
std::vector<int> WildIds(GameController& gc) {
    std::vector<int> ids;
    for (auto* e : gc.listEnemyMonster) ids.push_back(e->info->ID);
    return ids;
}

// A fixture already past its first frame on a normal level.
struct NormalGame : GameFixture {
    // The saved keys and the script go in before the first step, because that frame picks and
    // loads the level; set later, they would miss it. An empty script leaves the fixture's own in
    // use.
    explicit NormalGame(const std::string& script = "", int level = 1, uint64_t seed = 7) : GameFixture(seed) {
        SetInt(SS::checkFirstTimePlay, 0);
        SetInt(SS::saveLevel, level);
        if (!script.empty()) UseLevelScript(script);
        ts().Step();
    }
};

}  // namespace

TEST(LevelStart, FreshInstallPlaysTheTutorialAndALaterStartTheLevel) {
    GameFixture fresh;
    ASSERT_EQ(fresh.GetInt(SS::checkFirstTimePlay), 1);
    fresh.ts().Step();
    auto& gc = fresh.gc();
    // The tutorial puts two monsters of the first species on the map's first two spawn points.
    ASSERT_EQ(gc.listEnemyMonster.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(gc.listEnemyMonster[size_t(i)]->info->ID, gc.allMonster[0]->ID);
        EXPECT_LT(glm::distance(gc.listEnemyMonster[size_t(i)]->node()->position(), gc.currentMap->enemiesPos[size_t(i)]->position()), 0.5f);
    }
    EXPECT_FALSE(gc.isPlaying);
    fresh.ts().Step(30);
    EXPECT_EQ(ManagerAds::ins->appOpenRequests, 1);
    // A second load in the same launch must not ask for the app-open ad again, so the count stays
    // at 1.
    gc.LoadLevel();
    fresh.ts().Step(5);
    EXPECT_EQ(ManagerAds::ins->appOpenRequests, 1);  // once per launch

    // The same key with a caught monster starts the saved level instead.
    GameFixture later;
    later.gc().SaveMonsterCollection(5);
    later.SetInt(SS::saveLevel, 1);
    // Row 1 lists only kind 7, so every spawned id must be 7 if the saved level is what loaded.
    later.UseLevelScript(GameFixture::ScriptWith(3, {{1, "7,,,,,,,,,,,,0,0"}}));
    later.ts().Step();
    for (int id : WildIds(later.gc())) EXPECT_EQ(id, 7);
    // The loop above also passes on an empty list; this check proves that a wave was spawned.
    EXPECT_GE(later.gc().listEnemyMonster.size(), 2u);
}

TEST(LevelLoad, AWaveOfKinds557OnTheFirstSpawnPoints) {
    // Kind 5 fills two of the three kind columns, so an even draw over the columns gives it two
    // picks in three.
    NormalGame g(GameFixture::ScriptWith(3, {{1, "5,5,7,,,,,,,,,,0,0"}}));
    auto& gc = g.gc();
    std::map<int, int> seen;
    std::map<size_t, int> counts;
    for (int draw = 0; draw < 300; ++draw) {
        // Clearing before each load makes every size counted below belong to a single wave.
        gc.ResetMonsterBallBoss(true);
        gc.LoadLevel();
        g.ts().Step();
        auto& list = gc.listEnemyMonster;
        ++counts[list.size()];
        for (size_t i = 0; i < list.size(); ++i) {
            ++seen[list[i]->info->ID];
            EXPECT_LT(monster_util::GroundDistance(list[i]->node()->position(), gc.currentMap->enemiesPos[i]->position()), 0.5f);
        }
    }
    // Only sizes 2 and 3 may occur. An even split of 300 loads gives about 150 each, so 100 leaves
    // ample room for chance.
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_GT(counts[2], 100);
    EXPECT_GT(counts[3], 100);
    double fives = double(seen[5]) / double(seen[5] + seen[7]);
    // 300 waves of 2 or 3 give 600 to 900 picks. For independent picks the standard deviation is
    // at most about 0.019, so 0.06 is more than three of them.
    EXPECT_NEAR(fives, 2.0 / 3.0, 0.06);
    // A normal map is raised by 2 above its template.
    MapController* proto = nullptr;
    // The current map is a spawned copy, so its prototype is found by comparing source templates,
    // not node pointers.
    for (auto* m : gc.allNormalMaps)
        if (m->node()->sourceTemplate() == gc.currentMap->node()->sourceTemplate()) proto = m;
    ASSERT_NE(proto, nullptr);
    EXPECT_NEAR(gc.currentMap->node()->position().y - proto->node()->position().y, 2.f, 1e-4);
}

TEST(LevelLoad, TheEvolvedCountGoesToTheFirstMonstersThatCanEvolve) {
    NormalGame g;
    auto& gc = g.gc();
    gc.ResetMonsterBallBoss(true);
    g.ts().Step(12);
    // Three monsters, one of them evolved, all of kind 5: the first comes out as 105, the evolved
    // form, and the other two stay 5.
    gc.SpawnWave(3, 1, {5});
    EXPECT_EQ(WildIds(gc), (std::vector<int>{105, 5, 5}));
    gc.ResetMonsterBallBoss(true);
    g.ts().Step(12);
    gc.SpawnWave(3, 2, {201});  // final forms cannot be shown evolved
    EXPECT_EQ(WildIds(gc), (std::vector<int>{201, 201, 201}));
}

TEST(LevelLoad, BossLevelsMakeTheirBossAndSpawnNoWave) {
    struct Case { int type; const char* name; };
    for (Case c : {Case{1, "Boss"}, Case{2, "SuperBoss"}}) {
        SCOPED_TRACE(c.name);
        // The row also lists kinds 5 and 6 and an evolved count of 1. A boss level must ignore
        // them, which the empty wild list shows.
        NormalGame g(GameFixture::ScriptWith(5, {{3, "5,6,,,,,,,,,,,1," + std::to_string(c.type)}}), 3);
        auto& gc = g.gc();
        EXPECT_TRUE(gc.listEnemyMonster.empty());
        ASSERT_NE(gc.currentBoss, nullptr);
        // Types count from 1 and the boss list from 0: type 1 takes allBoss[0], type 2 takes
        // allBoss[1].
        EXPECT_EQ(gc.currentBoss->node()->sourceTemplate(), gc.allBoss[size_t(c.type - 1)]->node()->sourceTemplate());
        EXPECT_LT(glm::distance(gc.currentBoss->node()->position(), gc.currentMap->playerPos[1]->position()), 0.01f);
        EXPECT_NEAR(gc.currentMap->node()->localScale().x, 0.5f, 1e-5);
        // Each boss type has its own list of maps. The test accepts any map from the right list,
        // so it doesn't depend on which one was drawn.
        auto& from = c.type == 1 ? gc.allBossMaps : gc.allArenaMaps;
        bool inList = false;
        for (auto* m : from) inList |= m->node()->sourceTemplate() == gc.currentMap->node()->sourceTemplate();
        EXPECT_TRUE(inList);
        EXPECT_TRUE(gc.player->vSubCam->enabled());
        EXPECT_FALSE(gc.player->vMainCam->enabled());
    }
}

TEST(LevelLoad, PastRow465TypeAndEvolvedCountComeFromRow466) {
    // Row 466 says normal with one evolved; row 470 says boss with none: 470 plays as row 466.
    NormalGame g(GameFixture::ScriptWith(472, {{466, "1,,,,,,,,,,,,1,0"}, {470, "5,,,,,,,,,,,,0,1"}}), 470);
    auto& gc = g.gc();
    // Taken from row 470 itself, the type would be 1 and a boss would stand here; row 466 makes it
    // 0.
    EXPECT_EQ(gc.LevelKind(), 0);
    EXPECT_EQ(gc.currentBoss, nullptr);
    auto ids = WildIds(gc);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids[0], 105);  // the kind from row 470, evolved by row 466's count
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], 5);
}

TEST(LevelKind, PastLevel465EveryReaderSeesTheNormalLevelTheLoaderBuilds) {
    // Row 466 is normal; rows 470 and 471 say boss and super boss, which levels past 465 never are.
    NormalGame g(GameFixture::ScriptWith(474, {{466, "1,,,,,,,,,,,,0,0"}, {470, "1,,,,,,,,,,,,0,1"}, {471, "1,,,,,,,,,,,,0,2"}}),
                 470);
    auto& gc = g.gc();
    EXPECT_EQ(gc.LevelKind(), 0);
    EXPECT_EQ(gc.currentBoss, nullptr);
    // Home: no super-boss marker ahead.
    SHome* home = UIManager::ins->home();
    // The level after 470 has type 2 in its own row. A home screen that read row 471 directly
    // would put up the marker.
    EXPECT_FALSE(home->ShowLevel(false));
    EXPECT_FALSE(home->lastImgLevel->activeSelf());
    // The catch gesture starts and the catch succeeds, as on any normal level.
    testing_support::PlayerBot bot(g);
    ASSERT_TRUE(bot.StartLevel(20.f));
    ASSERT_FALSE(gc.listEnemyMonster.empty());
    EXPECT_TRUE(bot.Catch(gc.listEnemyMonster.front()));
}

TEST(LevelLoad, AMissingSpeciesIsLoggedAndSkipped) {
    NormalGame g;
    // Capturing begins after the first level has loaded, so messages from that load can't satisfy
    // the check below.
    testing_support::LogCapture cap;
    auto& gc = g.gc();
    gc.ResetMonsterBallBoss(true);
    g.ts().Step(12);
    // Two monsters of an unknown kind are asked for. The spawn must go on without them, leaving an
    // empty list and no null entries for later loops to trip on.
    gc.SpawnWave(2, 0, {9999});
    EXPECT_TRUE(gc.listEnemyMonster.empty());
    EXPECT_TRUE(cap.Contains("Can not find Monster 9999"));
}

TEST(GameControllerCore, DayAndNight) {
    NormalGame g;
    auto& gc = g.gc();
    gc.ChangeTime(false);
    EXPECT_FLOAT_EQ(gc.mainLight->intensity, 0.25f);
    EXPECT_FLOAT_EQ(gc.fillLight->intensity, 0.f);
    EXPECT_FALSE(gc.sea->activeSelf());
    // Switching back proves that day restores both lights and the sea, and doesn't rely on the
    // values the scene started with.
    gc.ChangeTime(true);
    EXPECT_FLOAT_EQ(gc.mainLight->intensity, 0.45f);
    EXPECT_FLOAT_EQ(gc.fillLight->intensity, 0.45f);
    EXPECT_TRUE(gc.sea->activeSelf());
}

TEST(GameControllerCore, AnEvolutionFreezesEveryMonster) {
    NormalGame g(GameFixture::ScriptWith(3, {{1, "5,,,,,,,,,,,,0,0"}}));
    auto& gc = g.gc();
    // Both flags are set by hand, so the level counts as running while an evolution plays; the
    // evolution has to win.
    gc.isPlaying = true;
    gc.isEvolving = true;
    std::vector<engine::Vec3> before;
    for (auto* e : gc.listEnemyMonster) before.push_back(e->node()->position());
    g.ts().StepSeconds(1.f);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(gc.listEnemyMonster[i]->enemyState, EnemyMonsterState::Idle);
        // Only ground distance is compared, so a change in height doesn't count as walking.
        EXPECT_LT(monster_util::GroundDistance(gc.listEnemyMonster[i]->node()->position(), before[i]), 0.3f);
    }
    // Dropping the flag is enough: within a second the same monsters run again, with no reload or
    // new spawn.
    gc.isEvolving = false;
    g.ts().StepSeconds(1.f);
    for (auto* e : gc.listEnemyMonster) EXPECT_EQ(e->enemyState, EnemyMonsterState::Run);
}

TEST(MonsterHealth, TiersColoursAndTheHealthBuff) {
    NormalGame g;
    auto& gc = g.gc();
    // One pooled node serves all the cases. Only its tag changes between player and enemy, so the
    // tag must be what selects the health rule.
    engine::Node* n = PoolPlayerMonster::pool->Spawn(gc.FindMonster(5)->node());
    n->SetTag("Player Monster");
    auto* info = n->GetComponent<MonsterInfo>();
    auto overlay = [&] { return info->imgFillHealthBar->node()->parent()->GetChild(1)->GetComponent<engine::ui::Image>(); };
    struct Case { const char* tag; int buff; float M, health, barMax; engine::Color color; float multiplier; };
    // With buff -1 a player's 10 becomes 12 for both health and bar; with buff 0 it becomes 18
    // health on a bar of 21. Enemy health stays as given under either buff value, and 19, 40 and
    // 60 each get their own colour.
    const Case cases[] = {
        {"Player Monster", -1, 10.f, 12.f, 12.f, engine::Color(0, 248 / 255.f, 1), 0.6f},
        {"Player Monster", 0, 10.f, 18.f, 21.f, engine::Color(0, 1, 140 / 255.f), 0.45f},
        {"Enemy Monster", 0, 40.f, 40.f, 40.f, engine::Color(1, 0, 175 / 255.f), 0.5f},
        {"Enemy Monster", -1, 60.f, 60.f, 60.f, engine::Color(165 / 255.f, 0, 1), 0.5f},
        {"Enemy Monster", -1, 19.f, 19.f, 19.f, engine::Color(1, 120 / 255.f, 0), 0.95f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.M));
        n->SetTag(c.tag);
        g.SetInt(SS::saveBuff, c.buff);
        info->maxHealth = c.M;
        // The call works from the tag, the saved buff and maxHealth, so all three are set before
        // it.
        info->SetHealthInfo();
        EXPECT_FLOAT_EQ(info->health, c.health);
        EXPECT_FLOAT_EQ(info->healthBar->maxValue, c.barMax);
        // The bar starts full against its own maximum, even where that differs from health, as
        // with 21 and 18.
        EXPECT_FLOAT_EQ(info->healthBar->value, c.barMax);
        EXPECT_NEAR(info->imgFillHealthBar->color.r, c.color.r, 1e-3);
        EXPECT_NEAR(info->imgFillHealthBar->color.g, c.color.g, 1e-3);
        EXPECT_NEAR(info->imgFillHealthBar->color.b, c.color.b, 1e-3);
        EXPECT_NEAR(overlay()->pixelsPerUnitMultiplier, c.multiplier, 1e-4);
        EXPECT_EQ(overlay()->type, engine::ui::Image::Type::Tiled);
    }
}
