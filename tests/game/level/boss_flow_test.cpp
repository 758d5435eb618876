// A boss level from PLAY on the real main scene: the intro keeps input off until play begins,
// every round ends however its field empties, the super boss throws each team member once, and
// a further round shows the boss's throw as the intro does.
#include <gtest/gtest.h>

#include <set>

#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/ui/buff.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/player/boss_controller.h"
#include "game/ui/fixed_touch_field.h"
#include "game/player/player_controller.h"
#include "game/ui/s_home.h"
#include "game/ui/s_ingame.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using testing_support::GameFixture;
using testing_support::PlayerBot;
using SS = game::StaticString;

namespace {

// Level 3 of a short script is a boss level of `kind`; the bar holds `team`.
struct BossLevel : GameFixture {
    PlayerBot bot{*this};
    SIngame* hud = nullptr;
    explicit BossLevel(int kind, const std::vector<int>& team = {}, uint64_t seed = 4) : GameFixture(seed) {
        SetInt(SS::checkFirstTimePlay, 0);
        SetInt(SS::saveLevel, 3);
        UseLevelScript(ScriptWith(5, {{3, "5,,,,,,,,,,,,0," + std::to_string(kind)}}));
        MonsterView* bar = UIManager::ins->monsterView;
        for (size_t i = 0; i < team.size() && i + 1 < bar->allBallButton.size(); ++i) {
            MonsterInfo* m = gc().FindMonster(team[i]);
            bar->AddMonsterToBtn(m->monsterName, m->ID, m->avatar[0], bar->allBallButton[i + 1]);
            bar->allBallButton[i + 1]->slot->unlockAtLevel = 0;
            gc().SaveMonsterCollection(team[i]);
        }
        if (!team.empty()) gc().SaveMonsterView();
        ts().Step(3);
        hud = UIManager::ins->ingame();
    }
    BossController& boss() { return *gc().currentBoss; }
    // PLAY, then the cards slide in.
    void Play() {
        bot.Tap(UIManager::ins->home()->btnPlay->node());
        ASSERT_TRUE(ts().StepUntil([&] { return gc().isChoosingBuff; }, 3.f));
        ts().StepSeconds(0.5f);
    }
    void Decline() { ASSERT_TRUE(bot.PlayDecliningBuffs()); }
    bool TouchOn() const { return hud->touchField->enabled(); }
    bool SkipShown() const { return hud->btnSkip->node()->activeInHierarchy(); }
    bool BackShown() const { return hud->btnBack->node()->activeInHierarchy(); }
    bool WaitForLanding(float s = 15.f) {
        return ts().StepUntil([&] { return !gc().listEnemyMonster.empty(); }, s);
    }
    void ClearField() {
        for (EnemyMonster* e : std::vector(gc().listEnemyMonster)) e->OnDespawn(true);
    }
};

}  // namespace

TEST(BossIntro, KeepsTheFieldSkipAndBackOffUntilPlayBegins) {
    struct Case { const char* name; int kind; bool takeCard; };
    const Case cases[] = {{"boss, a card", 1, true}, {"boss, no thanks", 1, false}, {"super boss, a card", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BossLevel g(c.kind);
        g.Play();
        g.bot.Tap(c.takeCard ? g.hud->buff1->node() : g.hud->btnNo);
        bool fieldOn = false, skipShown = false, backShown = false;
        ASSERT_TRUE(g.ts().StepUntil([&] {
            if (g.gc().isPlaying) return true;
            fieldOn = fieldOn || g.TouchOn();
            skipShown = skipShown || g.SkipShown();
            backShown = backShown || (g.gc().isMoving && g.BackShown());
            return false;
        }, 15.f));
        EXPECT_FALSE(fieldOn);
        EXPECT_FALSE(skipShown);
        EXPECT_FALSE(backShown);
        EXPECT_TRUE(g.TouchOn());
        EXPECT_TRUE(g.SkipShown());
        EXPECT_TRUE(g.BackShown());
    }
}

TEST(BossRounds, AFieldEmptiedWhilePlayIsStoppedStillEndsTheRoundAndTheLevel) {
    BossLevel g(1);
    auto& gc = g.gc();
    g.boss().maxRound = 2;
    g.Decline();
    // The intro's monsters land and go before play resumes, as a skip would take them.
    ASSERT_TRUE(g.WaitForLanding());
    ASSERT_FALSE(gc.isPlaying);
    g.ClearField();
    ASSERT_TRUE(g.ts().StepUntil([&] { return gc.isPlaying; }, 10.f));
    // Play resumes on an empty field: the round ends and the boss throws again.
    ASSERT_TRUE(g.ts().StepUntil([&] { return gc.isMoving; }, 3.f));
    EXPECT_EQ(g.boss().bossRound, 1);
    ASSERT_TRUE(g.WaitForLanding());
    ASSERT_FALSE(gc.isPlaying);
    g.ClearField();
    EXPECT_TRUE(g.ts().StepUntil([&] { return UIManager::ins->currentScreen == ScreenX::SWin; }, 15.f));
    EXPECT_EQ(g.boss().bossRound, 2);
}

TEST(SuperBossRounds, ThrowOnlyTheTeamMembersNotOnTheField) {
    BossLevel g(2, {105, 107, 109, 110});
    auto& gc = g.gc();
    g.boss().maxRound = 3;
    g.Decline();
    MonsterView* bar = UIManager::ins->monsterView;
    auto everyMonsterHasItsOwnSlot = [&] {
        std::set<TeamSlot*> slots;
        for (PlayerMonster* pm : gc.listPlayerMonster) {
            TeamSlot* slot = pm->btnControllThisMonster;
            if (!slot || slot->monsterSpawned != pm->node() || !slots.insert(slot).second) return false;
        }
        return true;
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(g.ts().StepUntil([&] { return gc.isPlaying && !gc.listEnemyMonster.empty(); }, 15.f));
        g.ts().StepSeconds(2.5f);  // the automatic throw has landed
        EXPECT_EQ(gc.listPlayerMonster.size(), 4u);
        EXPECT_TRUE(everyMonsterHasItsOwnSlot());
        if (round == 1) {
            // One monster called back to its slot goes out again with the next round's throw.
            g.bot.Tap(bar->allBallButton[2]->thisBtn->node());
            g.ts().StepSeconds(0.3f);
            EXPECT_EQ(gc.listPlayerMonster.size(), 3u);
        }
        for (EnemyMonster* e : std::vector(gc.listEnemyMonster)) e->OnDespawn(false);
        if (round < 3) { ASSERT_TRUE(g.ts().StepUntil([&] { return gc.isMoving; }, 3.f)); }
    }
    ASSERT_TRUE(g.ts().StepUntil([&] { return UIManager::ins->currentScreen == ScreenX::SWin; }, 15.f));
    g.ts().StepSeconds(0.3f);
    EXPECT_TRUE(gc.listPlayerMonster.empty());  // every one was called back by its slot
}

TEST(BossRounds, AFurtherRoundShowsTheBossThrowAsTheIntroDoes) {
    BossLevel g(1);
    auto& gc = g.gc();
    g.boss().maxRound = 2;
    PlayerController* pc = gc.player;
    struct View {
        bool bossView, hand, crossHair;
        float facing;  // cosine between the camera's forward and the way to the boss
    };
    auto view = [&] {
        engine::Vec3 to = glm::normalize(g.boss().node()->position() - gc.mainCam->position());
        return View{pc->vSubCam->enabled() && !pc->vMainCam->enabled(), pc->handRenderer->node()->activeInHierarchy(),
                    g.hud->crossHair->node()->activeInHierarchy(), glm::dot(to, gc.mainCam->forward())};
    };
    auto atTheThrow = [&] {
        EXPECT_TRUE(g.ts().StepUntil([&] { return !gc.listBallSpawned.empty(); }, 15.f));
        return view();
    };
    g.Decline();
    View intro = atTheThrow();
    ASSERT_TRUE(g.ts().StepUntil([&] { return gc.isPlaying; }, 10.f));
    g.ClearField();
    View round = atTheThrow();
    for (const View& v : {intro, round}) {
        EXPECT_TRUE(v.bossView);
        EXPECT_FALSE(v.hand);
        EXPECT_FALSE(v.crossHair);
        EXPECT_GT(v.facing, 0.9f);
    }
}
