// The shop on the real main scene: offers that open with the main line, claims into the bar,
// the home marker, and the level jump.
#include <gtest/gtest.h>

#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/ui/monster_view.h"
#include "game/ui/s_shop.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;
using testing_support::ScreensFixture;

namespace {

// Holds the running main scene and moves through it by tapping its buttons. The fixture is built
// first, then the saves are written, and only then does the constructor step a second of game
// time.
struct Shop {
    ScreensFixture s;
    SShop* shop = nullptr;

    explicit Shop(int level) {
        s.f.SetInt(SS::checkFirstTimePlay, 0);
        s.f.SetInt(SS::saveLevel, level);
        shop = dynamic_cast<SShop*>(s.ui->sShop);
        s.f.ts().StepSeconds(1.f);
    }
    // Needs the home screen to be showing, since it taps a home button. It has to return void
    // because a failed ASSERT_NE is a bare return, which leaves this helper but not the test that
    // called it.
    void Open() {
        engine::Node* b = s.home->groupLeftBtn->node()->Find("btnShop");
        ASSERT_NE(b, nullptr);
        s.Tap(b->GetComponent<engine::ui::Button>());
        s.f.ts().StepSeconds(0.7f);
    }
    void Back() {
        s.Tap(shop->imgBGShop->node()->Find("btnBack")->GetComponent<engine::ui::Button>());
        s.f.ts().StepSeconds(0.7f);
    }
    int OpenOffers() {
        int n = 0;
        // Each card adds 0 or 1. It must be both tappable and green, so a claimed or locked card
        // counts as 0.
        for (size_t i = 0; i < 4; ++i) n += shop->btnMonster[i]->interactable && shop->imgMonster[i]->sprite == shop->spriteGreen;
        return n;
    }
    // SetText replaces whatever the field held, so leftovers from an earlier visit cannot show up
    // through this helper.
    void Jump(const std::string& text) {
        shop->inputLevel->SetText(text);
        s.Tap(shop->levelJump->Find("btnSetLevel")->GetComponent<engine::ui::Button>());
    }
};

}  // namespace

TEST(ShopScreen, OffersOpenWithTheMainLine) {
    // Pairs of saved level and expected open offers. Levels 4 and 5 sit on either side of the
    // first offer, 24 and 25 on either side of the last.
    const std::pair<int, int> cases[] = {{4, 0}, {5, 1}, {10, 2}, {24, 3}, {25, 4}};
    for (auto [level, open] : cases) {
        SCOPED_TRACE(level);
        Shop s(level);
        ASSERT_NE(s.shop, nullptr);
        s.Open();
        EXPECT_EQ(s.s.ui->currentScreen, ScreenX::SShop);
        EXPECT_EQ(s.OpenOffers(), open);
    }
}

TEST(ShopScreen, ClaimedOffersLookClaimedAndUnlikeLockedOnes) {
    Shop s(12);
    s.Open();
    s.s.Tap(s.shop->btnMonster[0]);
    // The first card is checked by id 203; the next test checks the second card by 205.
    ASSERT_TRUE(SShop::CheckMonsterAvailable(203));
    const char* states[] = {"Claimed", "Claim", "Locked", "Locked"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(s.shop->txtState[i]->text, states[i]) << i;
    EXPECT_FALSE(s.shop->btnMonster[0]->interactable);
    EXPECT_FALSE(s.shop->btnMonster[2]->interactable);
    EXPECT_NE(s.shop->imgMonster[0]->sprite, s.shop->imgMonster[2]->sprite) << "claimed and locked cards differ";
    EXPECT_EQ(s.OpenOffers(), 1);
}

TEST(ShopScreen, AClaimFillsTheBarAndTheMarkerFollowsTheLastVisit) {
    Shop s(25);
    s.s.ui->ShowScreen(ScreenX::SHome);
    s.s.f.ts().Step();
    EXPECT_TRUE(s.s.home->btnShopFX->activeSelf()) << "four offers open, none seen";
    s.Open();
    EXPECT_EQ(s.s.f.GetInt(SS::saveNewShopMonster), 4);

    s.s.Tap(s.shop->btnMonster[1]);
    EXPECT_TRUE(SShop::CheckMonsterAvailable(205));
    EXPECT_FALSE(s.shop->btnMonster[1]->interactable) << "the monster is in the bar now";
    // Four offers were open and one is claimed, which leaves three, while the saved seen count
    // stays at 4.
    EXPECT_EQ(s.OpenOffers(), 3);
    s.Back();
    EXPECT_EQ(s.s.ui->currentScreen, ScreenX::SHome);
    EXPECT_FALSE(s.s.home->btnShopFX->activeSelf());
    EXPECT_EQ(s.s.f.GetInt(SS::saveNewShopMonster), 4) << "the seen count never falls";
}

TEST(ShopScreen, TheLevelJumpIsADebugTool) {
    for (bool debug : {false, true}) {
        Shop s(5);
        s.s.ui->debugTools = debug;
        s.Open();
        // activeInHierarchy also takes the parents into account, so this holds even when a parent
        // is what hides the control.
        EXPECT_EQ(s.shop->levelJump->activeInHierarchy(), debug);
        EXPECT_EQ(s.shop->inputLevel->node()->activeInHierarchy(), debug);
    }
}

TEST(ShopScreen, TheLevelJumpLandsBeforeABossLevelAndRefusesBadInput) {
    Shop s(5);
    s.s.ui->debugTools = true;
    auto& gc = s.s.f.gc();
    int normal = 0, boss = 0, superBoss = 0;
    // Starting at 10 keeps each expected landing level at 8 or above (10 - 2), so it can never
    // equal the 7 saved before each jump. Zero means that kind has not been found yet.
    for (int L = 10; L <= 465 && (!normal || !boss || !superBoss); ++L) {
        int k = gc.ReadInt(L, 14);
        if (k == 0 && !normal) normal = L;
        if (k == 1 && !boss) boss = L;
        if (k == 2 && !superBoss) superBoss = L;
    }
    // A kind that was not found would stay 0 and turn its case into text "0" with a negative
    // result, which passes as a refusal without testing any boss level.
    ASSERT_GT(boss, 0);
    ASSERT_GT(superBoss, 0);
    // A boss level lands one level before it and a super boss two, so a super boss at 30 would
    // give 28. Here -1 marks input that must be refused.
    const std::pair<std::string, int> cases[] = {
        {std::to_string(normal), normal}, {std::to_string(boss), boss - 1}, {std::to_string(superBoss), superBoss - 2},
        {"466", -1}, {"0", -1}, {"abc", -1}, {"", -1}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        s.s.f.SetInt(SS::saveLevel, 7);
        s.Open();
        s.Jump(text);
        s.s.f.ts().StepSeconds(0.2f);
        if (expected < 0) {
            EXPECT_EQ(s.s.f.GetInt(SS::saveLevel), 7);
            EXPECT_EQ(s.s.ui->currentScreen, ScreenX::SShop);
            // A refused jump leaves the shop open, so the test goes back itself; the next Open
            // needs the home button. An accepted jump is already home.
            s.Back();
        } else {
            EXPECT_EQ(s.s.f.GetInt(SS::saveLevel), expected);
            EXPECT_EQ(s.s.ui->currentScreen, ScreenX::SHome);
            EXPECT_FALSE(gc.isInSpecialWorld);
        }
    }
}

TEST(ShopScreen, TheLevelJumpFieldStartsEmptyOnEveryVisit) {
    Shop s(5);
    s.s.ui->debugTools = true;
    auto& events = engine::ui::EventSystem::Of(s.s.f.scene());
    // Types through the event system after focusing the field by a tap, unlike Jump, so text left
    // from the last visit would stay in front of the new digits.
    auto typeAndGo = [&](const std::string& digits) {
        s.s.Tap(s.shop->inputLevel);
        events.Type(digits);
        s.s.f.ts().Step();
        s.s.Tap(s.shop->levelJump->Find("btnSetLevel")->GetComponent<engine::ui::Button>());
        s.s.f.ts().StepSeconds(0.2f);
    };
    s.Open();
    typeAndGo("17");
    ASSERT_EQ(s.s.f.GetInt(SS::saveLevel), 17);
    s.Open();
    EXPECT_EQ(s.shop->inputLevel->text(), "");
    EXPECT_TRUE(s.shop->inputLevel->placeholder->node()->activeSelf()) << "the hint shows in the empty field";
    typeAndGo("7");
    // With "17" left over, typing 7 would make 177, which is within the accepted levels and would
    // not be refused.
    EXPECT_EQ(s.s.f.GetInt(SS::saveLevel), 7) << "not 177";
}
