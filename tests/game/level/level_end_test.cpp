// How a normal level ends on the real main scene: the chained map's jump keeps input off, a
// loss lays the avatar on its back and is never followed by a win, and every wild monster comes
// at the player's side, so the level always ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/nav/nav_graph.h"
#include "engine/nav/path_agent.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/ui/fixed_touch_field.h"
#include "game/player/player_controller.h"
#include "game/ui/s_home.h"
#include "game/ui/s_ingame.h"
#include "game/ui/s_lose.h"
#include "game/ui/s_win.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using engine::Vec3;
using testing_support::GameFixture;
using testing_support::PlayerBot;
using SS = game::StaticString;

namespace {

// Level 1 of a short script with wild monsters of `species`, on the map named `map` when given.
struct NormalLevel : GameFixture {
    PlayerBot bot{*this};
    SIngame* hud = nullptr;
    explicit NormalLevel(int species = 5, const std::string& map = "", uint64_t seed = 6) : GameFixture(seed) {
        SetInt(SS::checkFirstTimePlay, 0);
        SetInt(SS::saveLevel, 1);
        UseLevelScript(ScriptWith(3, {{1, std::to_string(species) + ",,,,,,,,,,,,0,0"}}));
        if (!map.empty())
            std::erase_if(gc().allNormalMaps, [&](MapController* m) { return m->node()->name().find(map) == std::string::npos; });
        ts().Step(3);
        hud = UIManager::ins->ingame();
    }
    // PLAY, no thanks to the cards: the level is being played.
    void Start() {
        ASSERT_TRUE(bot.PlayDecliningBuffs());
        ASSERT_TRUE(ts().StepUntil([&] { return gc().isPlaying && !gc().isChoosingBuff; }, 3.f));
    }
    // Takes the wave away without a win check of its own.
    void ClearQuietly() {
        gc().isPlaying = false;
        for (EnemyMonster* e : std::vector(gc().listEnemyMonster)) e->OnDespawn(false);
        ts().StepSeconds(0.2f);
        gc().isPlaying = true;
    }
    EnemyMonster* WildAt(int species, Vec3 local) {
        Vec3 p = gc().currentMap->node()->position() + local;
        gc().pathGraph->SamplePosition(p, 0.5f, p);
        return gc().SpawnEnemyMonster(gc().FindMonster(species), p, engine::Identity())->GetComponent<EnemyMonster>();
    }
    bool Ended() { return gc().isLosing || UIManager::ins->currentScreen == ScreenX::SWin; }
};

}  // namespace

TEST(ChainedMap, TheJumpSwitchesTheFieldOffAndHidesBackUntilTheLanding) {
    NormalLevel g;
    g.Start();
    auto& gc = g.gc();
    g.ClearQuietly();
    uint64_t seed = 1;
    while (engine::Random(seed).Range(0, 5) != 0) ++seed;  // a first draw of 0 chains
    g.scene().random.Seed(seed);
    gc.ActionWinNormal();
    ASSERT_TRUE(gc.isMoving);
    g.ts().StepSeconds(0.55f);  // the half second before the jump
    bool fieldOn = false, backShown = false;
    ASSERT_TRUE(g.ts().StepUntil([&] {
        if (!gc.isMoving) return true;
        fieldOn = fieldOn || g.hud->touchField->enabled();
        backShown = backShown || g.hud->btnBack->node()->activeInHierarchy();
        g.bot.Tap(g.hud->btnBack->node());  // a tap where back stood does nothing
        return false;
    }, 4.f));
    EXPECT_FALSE(fieldOn);
    EXPECT_FALSE(backShown);
    EXPECT_TRUE(g.hud->touchField->enabled());
    EXPECT_TRUE(g.hud->btnBack->node()->activeInHierarchy());
    EXPECT_TRUE(gc.isPlaying);
    EXPECT_EQ(UIManager::ins->currentScreen, ScreenX::SIngame);
}

TEST(Loss, TheAvatarFallsOnItsBackThenStandsForTheNextTry) {
    NormalLevel g;
    g.Start();
    auto& gc = g.gc();
    PlayerController* pc = gc.player;
    g.ClearQuietly();
    engine::Node* avatar = pc->node();
    g.WildAt(5, avatar->position() - gc.currentMap->node()->position() + avatar->forward() * 3.f);
    ASSERT_TRUE(g.ts().StepUntil([&] { return gc.isLosing; }, 10.f));
    g.ts().StepSeconds(0.6f);
    auto angleTo = [](engine::Quat a, engine::Quat b) { return glm::degrees(glm::angle(glm::normalize(glm::inverse(a) * b))); };
    EXPECT_LT(angleTo(avatar->localRotation(), engine::Euler(-90.f, 0.f, 0.f)), 1.f);
    EXPECT_LT(angleTo(pc->transMainCam->localRotation(), engine::Identity()), 1.f);
    auto* lose = static_cast<SLose*>(UIManager::ins->sLose);
    ASSERT_TRUE(g.ts().StepUntil([&] { return lose->btnTryAgain->interactable; }, 5.f));
    g.ts().StepSeconds(0.6f);
    g.bot.Tap(lose->btnTryAgain->node());
    ASSERT_TRUE(g.ts().StepUntil([&] { return !gc.isLosing; }, 3.f));
    EXPECT_GT(glm::dot(avatar->up(), engine::kUp), 0.999f);
}

TEST(Loss, AWinCheckPendingAtTheLossWinsNothing) {
    NormalLevel g;
    g.Start();
    auto& gc = g.gc();
    for (EnemyMonster* e : std::vector(gc.listEnemyMonster)) e->OnDespawn(true);
    ASSERT_TRUE(g.ts().StepUntil([&] { return gc.winChecked; }, 1.f));
    gc.Lose();
    bool won = false;
    g.ts().StepUntil([&] {
        won = won || gc.isMoving || UIManager::ins->currentScreen != ScreenX::SLose;
        return false;
    }, 3.f);
    EXPECT_FALSE(won);
    EXPECT_TRUE(gc.isLosing);
}

TEST(LevelEnd, ALateCheckDuringTheCheerBringsNoSecondWinScreen) {
    NormalLevel g;
    g.Start();
    auto& gc = g.gc();
    for (EnemyMonster* e : std::vector(gc.listEnemyMonster)) e->OnDespawn(false);
    // Draws other than 0 from here on: the level ends rather than chains.
    uint64_t seed = 1;
    auto ends = [](uint64_t sd) {
        engine::Random r(sd);
        for (int i = 0; i < 6; ++i)
            if (r.Range(0, 5) == 0) return false;
        return true;
    };
    while (!ends(seed)) ++seed;
    g.scene().random.Seed(seed);
    ASSERT_TRUE(g.ts().StepUntil([&] { return gc.winChecked; }, 1.f));
    ASSERT_TRUE(g.ts().StepUntil([&] { return !gc.winChecked; }, 1.f));  // dispatched: the cheer runs
    gc.CheckWin();  // as a monster caught a moment before would ask
    ASSERT_TRUE(g.ts().StepUntil([&] { return UIManager::ins->currentScreen == ScreenX::SWin; }, 3.f));
    auto* win = static_cast<SWin*>(UIManager::ins->sWin);
    ASSERT_TRUE(g.ts().StepUntil([&] { return win->btnNext->interactable; }, 3.f));
    g.bot.Tap(win->btnNext->node());
    ASSERT_TRUE(g.bot.BackToHome(3.f));
    bool again = false;
    g.ts().StepUntil([&] {
        again = again || UIManager::ins->currentScreen == ScreenX::SWin;
        return false;
    }, 2.f);
    EXPECT_FALSE(again);
    EXPECT_EQ(g.GetInt(SS::saveLevel), 2);
}

TEST(WildMonsters, AlwaysComeAtTheAvatar) {
    struct Case { const char* name; Vec3 at; bool leftWalking, mayFallIntoTheSea; };
    const Case cases[] = {
        {"behind the props, where no path from the avatar leads", {4.f, 0.f, 17.f}, false, false},
        {"a model left walking by its last life", {0.f, 0.f, 6.5f}, true, false},
        {"off the walkable ground", {0.f, 0.f, 19.f}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NormalLevel g(5, "Sunny Meadow");
        g.Start();
        g.ClearQuietly();
        EnemyMonster* wild = g.WildAt(5, c.at);
        if (c.leftWalking) {
            g.ts().StepSeconds(0.5f);
            ASSERT_TRUE(wild->info->animator->IsName("Move"));
            wild->info->animator->SetTrigger("move");  // pending while its state already plays
        }
        // It strikes the avatar (or, off the ground, may drown in the sea, which ends the level too).
        EXPECT_TRUE(g.ts().StepUntil([&] { return c.mayFallIntoTheSea ? g.Ended() : g.gc().isLosing; }, 40.f));
    }
}

TEST(WildMonsters, FightPlayersMonstersWiderThanTheirReach) {
    // Two bodies of species 127 come to rest against each other just beyond either one's reach.
    NormalLevel g(127);
    g.Start();
    auto& gc = g.gc();
    g.ClearQuietly();
    EnemyMonster* wild = g.WildAt(127, {0.f, 0.f, 6.5f});
    Vec3 front = wild->node()->position() + Vec3(0.f, 0.f, -4.f);
    PlayerMonster* mine = gc.SpawnMonsterBuff(gc.FindMonster(127), front, engine::Identity())->GetComponent<PlayerMonster>();
    float wildHealth = wild->info->health, myHealth = mine->info->health;
    EXPECT_TRUE(g.ts().StepUntil([&] { return wild->info->health < wildHealth && mine->info->health < myHealth; }, 20.f));
}

TEST(FallenMonsters, GoBackIntoTheirSlotOrDieSoTheLevelCanEnd) {
    enum Who { Slotted, SlottedBallInFlight, Slotless, LastWild };
    struct Case { const char* name; Who who; };
    const Case cases[] = {
        {"one of the bar's monsters", Slotted},
        {"one of the bar's while a ball is in flight", SlottedBallInFlight},
        {"a slotless monster", Slotless},
        {"the last wild monster", LastWild},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NormalLevel g(5, "Pine Hollow");  // no sea to catch a fall
        MonsterView* bar = UIManager::ins->monsterView;
        MonsterInfo* species = g.gc().FindMonster(5);
        bar->AddMonsterToBtn(species->monsterName, 5, species->avatar[0], bar->allBallButton[1]);
        g.Start();
        auto& gc = g.gc();
        g.ClearQuietly();
        EnemyMonster* wild = g.WildAt(5, {0.f, 0.f, 14.f});
        TeamSlot* slot = bar->allBallButton[1]->slot;
        engine::Node* fallen = wild->node();
        if (c.who != LastWild) {
            Vec3 at = gc.currentMap->node()->position() + Vec3(0.f, 0.f, -3.f);
            if (c.who == Slotless) {
                fallen = gc.SpawnMonsterBuff(species, at, engine::Identity());
            } else {
                gc.currentBtnChoseMonster = slot;
                slot->isSpawnedObj = true;
                fallen = gc.SpawnPlayerMonster(species, at, engine::Identity());
            }
        }
        engine::Node* ball = nullptr;
        if (c.who == SlottedBallInFlight) gc.listBallSpawned.push_back(ball = g.scene().CreateNode("Ball"));
        g.ts().Step();
        // Out of the world: far below the ground, under no sea.
        fallen->SetPosition(gc.currentMap->node()->position() + Vec3(0.f, -15.f, 0.f));
        if (c.who == LastWild) {
            // Draws other than 0 from here on: the level ends rather than chains to a fresh map.
            uint64_t seed = 1;
            auto ends = [](uint64_t sd) {
                engine::Random r(sd);
                for (int i = 0; i < 6; ++i)
                    if (r.Range(0, 5) == 0) return false;
                return true;
            };
            while (!ends(seed)) ++seed;
            g.scene().random.Seed(seed);
            EXPECT_TRUE(g.ts().StepUntil([&] { return UIManager::ins->currentScreen == ScreenX::SWin; }, 5.f));
            continue;
        }
        g.ts().StepSeconds(0.5f);
        EXPECT_FALSE(fallen->activeInHierarchy());
        EXPECT_TRUE(std::none_of(gc.listPlayerMonster.begin(), gc.listPlayerMonster.end(),
                                 [&](PlayerMonster* m) { return m->node() == fallen; }));
        if (c.who != Slotless) {
            EXPECT_EQ(slot->monsterSpawned, nullptr);
            EXPECT_FALSE(slot->isSpawnedObj) << "back in its ball, ready to be thrown again";
            EXPECT_FALSE(slot->IsDead());
        }
        if (ball) std::erase(gc.listBallSpawned, ball);
    }
}

TEST(FallenMonsters, ABodyCarriesNoFallSpeedThroughTheGround) {
    // Walked by its agent the body is set back on the mesh every frame while gravity pulls at
    // it; a pooled body may come back from a fall. Either way it must carry no fall speed, or
    // it goes through the ground once it stands still.
    for (bool pooledFromAFall : {false, true}) {
        SCOPED_TRACE(pooledFromAFall ? "a pooled body back from a fall" : "walked for a while");
        NormalLevel g(5, "Pine Hollow");
        g.Start();
        auto& gc = g.gc();
        g.ClearQuietly();
        MonsterInfo* species = gc.FindMonster(5);
        float ground = gc.currentMap->node()->position().y;
        Vec3 at = gc.currentMap->node()->position() + Vec3(0.f, 0.f, -3.f);
        gc.pathGraph->SamplePosition(at, 1.f, at);
        engine::Node* n = gc.SpawnMonsterBuff(species, at, engine::Identity());
        engine::Rigidbody* rb = n->GetComponent<MonsterInfo>()->rb;
        if (pooledFromAFall) {
            // Taken away mid-fall, as the sea's recall does.
            rb->SetVelocity(Vec3(0.f, -60.f, 0.f));
            std::erase(gc.listPlayerMonster, n->GetComponent<PlayerMonster>());
            PoolPlayerMonster::pool->Despawn(n);
            ASSERT_EQ(gc.SpawnMonsterBuff(species, at, engine::Identity()), n);
        } else {
            g.ts().StepSeconds(8.f);
        }
        EXPECT_LT(glm::length(rb->velocity()), 1.f);
        auto* pm = n->GetComponent<PlayerMonster>();
        ASSERT_TRUE(pm->pathAgent && pm->pathAgent->isOnMesh());
        pm->pathAgent->maxSpeed = 0.f;  // held where it stands, as between boss rounds
        gc.isPlaying = false;
        float lowest = n->position().y;
        g.ts().StepUntil([&] {
            lowest = std::min(lowest, n->position().y);
            return false;
        }, 2.f);
        EXPECT_GT(lowest, ground - 0.5f);
    }
}

TEST(ChainedMap, TheBarsMonstersComeAlongEvenWhileABallIsInFlight) {
    NormalLevel g;
    MonsterView* bar = UIManager::ins->monsterView;
    MonsterInfo* species = g.gc().FindMonster(5);
    bar->AddMonsterToBtn(species->monsterName, 5, species->avatar[0], bar->allBallButton[1]);
    g.Start();
    auto& gc = g.gc();
    g.ClearQuietly();
    TeamSlot* slot = bar->allBallButton[1]->slot;
    gc.currentBtnChoseMonster = slot;
    slot->isSpawnedObj = true;
    engine::Node* mine = gc.SpawnPlayerMonster(species, gc.currentMap->node()->position() + Vec3(0.f, 0.f, -3.f), engine::Identity());
    engine::Node* ball = g.scene().CreateNode("Ball");
    gc.listBallSpawned.push_back(ball);  // the slot refuses to be chosen meanwhile
    uint64_t seed = 1;
    while (engine::Random(seed).Range(0, 5) != 0) ++seed;  // a first draw of 0 chains
    g.scene().random.Seed(seed);
    gc.ActionWinNormal();
    ASSERT_TRUE(gc.isMoving);
    EXPECT_EQ(slot->monsterSpawned, nullptr);
    EXPECT_FALSE(slot->isSpawnedObj) << "back in its ball, ready to be thrown on the new map";
    g.ts().StepSeconds(0.3f);
    EXPECT_FALSE(mine->activeInHierarchy());
    EXPECT_TRUE(gc.listPlayerMonster.empty());
    std::erase(gc.listBallSpawned, ball);
}
