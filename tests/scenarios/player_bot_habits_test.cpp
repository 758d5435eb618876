// The built-in player's habits, each through the taps and drags a person makes: a slot scrolled
// out of the bar is dragged into view, the bar is tended at home (extra slots, evolutions, the
// weakest let go for a clearly stronger catch), a nearly beaten monster is called back, and
// buff cards are weighed by the level's kind.
#include <gtest/gtest.h>

#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "engine/store/preference_store.h"
#include "game/autoplay/strategy.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/player/player_controller.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using testing_support::GameFixture;
using testing_support::PlayerBot;
using SS = game::StaticString;

namespace {

// A game at home on `level`, the bar's slots 1.. holding `ids`, with `rewardsTaken` extra slots
// already earned from the slot-reward button.
struct Home {
    GameFixture g;
    PlayerBot bot{g};
    Home(int level, const std::vector<int>& ids, int rewardsTaken, const std::string& row = "") : g(11) {
        if (!row.empty()) g.UseLevelScript(GameFixture::ScriptWith(470, {{level, row}}));
        g.SetInt(SS::checkFirstTimePlay, 0);
        g.SetInt(SS::saveLevel, level);
        g.SetInt(SS::saveWatchVideoMonsterBox, rewardsTaken);
        MonsterView* bar = UIManager::ins->monsterView;
        for (size_t i = 0; i < ids.size(); ++i) {
            while (bar->allBallButton.size() <= i + 1) bar->AddEmptyButtonNotScroll();
            MonsterInfo* m = g.gc().FindMonster(ids[i]);
            bar->AddMonsterToBtn(m->monsterName, m->ID, m->avatar[0], bar->allBallButton[i + 1]);
            g.gc().SaveMonsterCollection(ids[i]);
        }
        g.gc().SaveMonsterView();
        g.ts().Step(3);
        g.ts().StepSeconds(0.5f);
    }
    std::vector<int> Ids() const {
        std::vector<int> out;
        auto& all = UIManager::ins->monsterView->allBallButton;
        for (size_t i = 1; i < all.size(); ++i) out.push_back(all[i]->slot->IDMonster);
        return out;
    }
};

engine::Node* HitAt(engine::Scene& s, engine::Node* element) {
    return engine::ui::EventSystem::Of(s).Raycast(engine::ui::RectTransform::Of(element)->ScreenRect().center());
}

}  // namespace

TEST(PlayerBotHabits, ASlotScrolledOutOfTheBarIsDraggedIntoViewAndTapped) {
    Home h(30, {113, 114, 115, 116, 117, 118, 119, 120, 121, 127, 134, 136}, 6);
    auto& all = UIManager::ins->monsterView->allBallButton;
    BtnChoseMonster* last = all.back();
    ASSERT_EQ(last->slot->IDMonster, 136);
    EXPECT_NE(HitAt(h.g.scene(), last->thisBtn->node()), last->thisBtn->node()) << "starts out of view";
    ASSERT_TRUE(h.bot.RevealSlot(last));
    EXPECT_EQ(HitAt(h.g.scene(), last->thisBtn->node()), last->thisBtn->node());
    // and back to the first one
    ASSERT_TRUE(h.bot.RevealSlot(all[1]));
    EXPECT_EQ(HitAt(h.g.scene(), all[1]->thisBtn->node()), all[1]->thisBtn->node());
    h.bot.TapSlot(last);
    EXPECT_EQ(h.g.gc().currentBtnChoseMonster, last->slot);
}

TEST(PlayerBotHabits, AtHomeItTakesEveryExtraSlotAndEvolvesWhatCanEvolve) {
    Home h(11, {201, 102}, 0);  // 102 evolves once more, to 202; 201 is a final form
    size_t slots = h.Ids().size();
    int evolved = h.bot.PrepareAtHome();
    EXPECT_EQ(evolved, 1);
    EXPECT_EQ(h.g.GetInt(SS::saveWatchVideoMonsterBox), 6);
    std::vector<int> ids = h.Ids();
    ASSERT_EQ(ids.size(), slots + 6u);
    EXPECT_EQ(ids[0], 201);
    EXPECT_EQ(ids[1], 202);
    EXPECT_EQ(UIManager::ins->currentScreen, ScreenX::SHome);
    EXPECT_EQ(h.bot.PrepareAtHome(), 0) << "nothing left to do";
}

TEST(PlayerBotHabits, AFullBarLetsItsWeakestGoOnlyForAClearlyStrongerCatch) {
    struct Case {
        const char* row;
        int freed;  // index into the bar, -1 none
    } cases[] = {
        {"196,,,,,,,,,,,,0,0", 2},  // 429 against the weakest's 191
        {"113,,,,,,,,,,,,0,0", -1},  // 203: not a quarter stronger
        {"196,,,,,,,,,,,,0,1", -1},  // a boss level: nothing can be caught
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Home h(11, {113, 114, 115, 118, 117, 119}, 6, c.row);  // the slots open at level 11, all full
        std::vector<int> before = h.Ids();
        h.bot.PrepareAtHome();
        std::vector<int> after = h.Ids();
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(after[i], int(i) == c.freed ? -1 : before[i]) << i;
    }
}

TEST(PlayerBotHabits, ANearlyBeatenMonsterIsCalledBackWholeButNotOneTooFarGone) {
    Home h(11, {116, 119}, 6, "1,,,,,,,,,,,,0,0");
    auto& gc = h.g.gc();
    ASSERT_TRUE(h.bot.StartLevel(20.f));
    ASSERT_FALSE(gc.listEnemyMonster.empty());
    auto& all = UIManager::ins->monsterView->allBallButton;
    for (int i : {1, 2}) ASSERT_TRUE(h.bot.ThrowAt(all[size_t(i)], gc.listEnemyMonster.front()));
    ASSERT_EQ(gc.listPlayerMonster.size(), 2u);
    PlayerMonster* hurt = all[1]->slot->monsterSpawned->GetComponent<PlayerMonster>();
    PlayerMonster* gone = all[2]->slot->monsterSpawned->GetComponent<PlayerMonster>();
    hurt->info->health = 0.4f * hurt->info->maxHealth;
    gone->info->health = 0.15f * gone->info->maxHealth;  // the bar refuses it anyway
    EXPECT_EQ(h.bot.RecallHurt(), 1);
    EXPECT_EQ(all[1]->slot->monsterSpawned, nullptr);
    EXPECT_FALSE(all[1]->IsDead());
    EXPECT_NE(all[2]->slot->monsterSpawned, nullptr);
    h.g.ts().StepSeconds(0.3f);  // the called-back monster shrinks away
    ASSERT_EQ(gc.listPlayerMonster.size(), 1u);
    EXPECT_EQ(gc.listPlayerMonster[0], gone);
}

TEST(PlayerBotHabits, BuffCardsAreWeighedByTheLevelsKind) {
    // Buff IDs: 0 health, 1 damage, 2 attack speed, 3 reach, 4 an extra monster.
    struct Case {
        int kind, left, right, want;
    } cases[] = {
        {0, 0, 1, 1}, {0, 3, 0, 0}, {0, 4, 2, 2}, {0, 3, 4, 4},
        {1, 2, 4, 4}, {1, 4, 3, 4},
        {2, 4, 3, 3}, {2, 2, 4, 2},  // no extra monster comes on a super-boss level
        {0, 3, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(autoplay::PickBuff(c.kind, c.left, c.right), c.want) << c.kind << ": " << c.left << " or " << c.right;
}

TEST(PlayerBotHabits, AMonsterRunningOnTheSpotIsCalledBackAfterFourSeconds) {
    Home h(11, {116}, 6, "1,,,,,,,,,,,,0,0");
    auto& gc = h.g.gc();
    ASSERT_TRUE(h.bot.StartLevel(20.f));
    auto& all = UIManager::ins->monsterView->allBallButton;
    ASSERT_TRUE(h.bot.ThrowAt(all[1], gc.listEnemyMonster.front()));
    engine::Node* held = all[1]->slot->monsterSpawned;
    ASSERT_NE(held, nullptr);
    // Held on the spot while it runs, as when its way is blocked (the wild ones held back too).
    engine::Vec3 avatar = gc.player->node()->position();
    engine::Vec3 ahead = glm::normalize(held->position() - avatar);
    engine::Vec3 at = avatar + ahead * 3.f;
    std::vector<engine::Node*> wild;
    for (EnemyMonster* e : gc.listEnemyMonster) wild.push_back(e->node());
    double start = h.g.scene().time.time;
    int recalled = 0;
    ASSERT_TRUE(h.g.ts().StepUntil([&] {
        if (all[1]->slot->monsterSpawned) all[1]->slot->monsterSpawned->SetPosition(at);
        for (size_t i = 0; i < wild.size(); ++i) wild[i]->SetPosition(avatar + ahead * 25.f + engine::Vec3(float(i), 0.f, 0.f));
        return (recalled += h.bot.RecallHurt()) > 0;
    }, 8.f));
    EXPECT_EQ(recalled, 1);
    EXPECT_GE(h.g.scene().time.time - start, 4.0);
    EXPECT_EQ(all[1]->slot->monsterSpawned, nullptr);
    EXPECT_FALSE(all[1]->IsDead());
}

TEST(PlayerBotHabits, AWildMonsterThatFallsWhileTheSlotIsChosenIsNotThrownAt) {
    // It falls on the first frame of the choice; with `reused` its pooled body comes straight
    // back as a new wild monster, so the behaviour the bot aimed at is gone for good.
    for (bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "its body reused at once" : "its body back in the pool");
        Home h(11, {116, 119}, 6, "1,,,,,,,,,,,,0,0");
        auto& gc = h.g.gc();
        ASSERT_TRUE(h.bot.StartLevel(20.f));
        ASSERT_FALSE(gc.listEnemyMonster.empty());
        EnemyMonster* wild = gc.listEnemyMonster.front();
        engine::Node* body = wild->node();
        MonsterInfo* species = gc.FindMonster(wild->info->ID);
        engine::Vec3 at = body->position();
        bool fell = false, back = false;
        autoplay::PlayerBot bot(h.g.scene(), [&] {
            h.g.ts().Step();
            if (!fell) {
                fell = true;
                wild->OnDespawn(true);
            } else if (reused && !back && !body->activeInHierarchy()) {
                back = gc.SpawnEnemyMonster(species, at, engine::Identity()) == body;
            }
        });
        size_t mine = gc.listPlayerMonster.size();
        // The second slot: the hand has to fetch its ball, which takes a few frames.
        EXPECT_FALSE(bot.ThrowAt(UIManager::ins->monsterView->allBallButton[2], wild, 3.f));
        EXPECT_EQ(back, reused);
        EXPECT_TRUE(gc.listBallSpawned.empty()) << "no ball thrown";
        EXPECT_EQ(gc.listPlayerMonster.size(), mine);
    }
}
