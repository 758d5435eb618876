// The buff offer on the in-game screen: two different cards, taking one, declining both, and
// the extra monster of the monster card — all through taps on the real cards and buttons.
#include <gtest/gtest.h>

#include <set>

#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/buff.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/ui/s_home.h"
#include "game/ui/s_ingame.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using testing_support::GameFixture;
using testing_support::PlayerBot;
using SS = game::StaticString;

namespace {

// A normal level with the cards on offer after a tap on PLAY.
struct Offer : GameFixture {
    PlayerBot bot{*this};
    SIngame* hud = nullptr;
    explicit Offer(const std::string& script = "") : GameFixture(9) {
        SetInt(SS::checkFirstTimePlay, 0);
        SetInt(SS::saveLevel, 1);
        if (!script.empty()) UseLevelScript(script);
        ts().Step(3);
        hud = UIManager::ins->ingame();
        bot.Tap(UIManager::ins->home()->btnPlay->node());
        ts().StepUntil([&] { return gc().isChoosingBuff; }, 3.f);
        ts().StepSeconds(0.5f);  // the cards have slid in
    }
};

}  // namespace

TEST(BuffOffer, TwoDifferentCardsFromTheFive) {
    Offer o;
    ASSERT_TRUE(o.gc().isChoosingBuff);
    ASSERT_TRUE(o.hud->buff1 && o.hud->buff2);
    EXPECT_NE(o.hud->buff1->thisBuff, o.hud->buff2->thisBuff);
    EXPECT_NEAR(o.hud->buff1->thisRectTransform->anchoredPosition.x, -150.f, 1e-3);
    EXPECT_NEAR(o.hud->buff2->thisRectTransform->anchoredPosition.x, 150.f, 1e-3);
    std::set<int> seen;
    for (int i = 0; i < 300; ++i) {
        auto pick = o.hud->ChooseBuff();
        ASSERT_EQ(pick.size(), 2u);
        EXPECT_NE(pick[0], pick[1]);
        for (int id : pick) {
            EXPECT_GE(id, 0);
            EXPECT_LE(id, 4);
            seen.insert(id);
        }
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST(BuffOffer, TakingTheRightCardSlidesTheLeftOneOutAndStoresTheBuff) {
    Offer o;
    Buff* left = o.hud->buff1;
    Buff* right = o.hud->buff2;
    int id = right->thisBuff;
    auto* leftRect = left->thisRectTransform;
    std::weak_ptr<engine::Node> leftNode = left->node()->weak();
    o.bot.Tap(right->node());
    o.ts().StepSeconds(0.1f);
    EXPECT_LT(leftRect->anchoredPosition.x, -150.f);  // on its way out
    o.ts().StepSeconds(0.4f);
    auto stillThere = leftNode.lock();
    EXPECT_FALSE(stillThere && stillThere->IsAlive());
    EXPECT_EQ(o.GetInt(SS::saveBuff), id);
    EXPECT_FALSE(o.gc().isChoosingBuff);
    EXPECT_TRUE(o.gc().isPlaying);
    EXPECT_NEAR(right->node()->localScale().x, 0.4f, 1e-3);
}

TEST(BuffOffer, DecliningStoresNoBuffAndStartsPlay) {
    Offer o;
    o.SetInt(SS::saveBuff, 2);
    o.bot.Tap(o.hud->btnNo);
    o.ts().StepSeconds(0.5f);
    EXPECT_EQ(o.GetInt(SS::saveBuff), -1);
    EXPECT_FALSE(o.gc().isChoosingBuff);
    EXPECT_TRUE(o.gc().isPlaying);
    EXPECT_EQ(o.hud->buff1, nullptr);
    EXPECT_TRUE(o.hud->btnSkip->node()->activeSelf());
}

TEST(BuffOffer, TheMonsterCardBringsANearbyEvolvedSpeciesOrTheFallback) {
    // The level's last species is 12: the card offers one of 110 to 114.
    Offer o(GameFixture::ScriptWith(3, {{1, "3,12,,,,,,,,,,,0,0"}}));
    Buff* card = o.hud->buff1;
    std::set<int> offered;
    for (int i = 0; i < 60; ++i) {
        card->OnSpawn(4, 1);
        ASSERT_NE(card->monsterBuff, nullptr);
        offered.insert(card->monsterBuff->ID);
    }
    for (int id : offered) {
        EXPECT_GE(id, 110);
        EXPECT_LE(id, 114);
    }
    // Taking it on a normal level brings the monster in, slotless, at the map's buff place.
    card->OnSpawn(4, 1);
    int id = card->monsterBuff->ID;
    o.bot.Tap(card->node());
    o.ts().StepSeconds(0.5f);
    ASSERT_NE(o.gc().buffMonster, nullptr);
    auto* pm = o.gc().buffMonster->GetComponent<PlayerMonster>();
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->info->ID, id);
    EXPECT_EQ(pm->btnControllThisMonster, nullptr);
}
