// The gloves screen on the real main scene: opened from home, every glove listed, owned ones
// equipped with a tap.
#include <gtest/gtest.h>

#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/player/hand_events.h"
#include "game/player/player_controller.h"
#include "game/ui/s_gloves.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;
using testing_support::ScreensFixture;

namespace {

// Puts the game past its first play at level 5 and finds the gloves screen. `screen` stays null if
// the manager holds another type there, so a test should check it before use.
struct Gloves {
    ScreensFixture s;
    SGloves* screen = nullptr;

    Gloves() {
        s.f.SetInt(SS::checkFirstTimePlay, 0);
        s.f.SetInt(SS::saveLevel, 5);
        screen = dynamic_cast<SGloves*>(s.ui->sGloves);
        s.f.ts().StepSeconds(1.f);
    }
    // Returns nothing because ASSERT_NE needs a void function. A failure there leaves Open alone,
    // and the calling test goes on.
    void Open() {
        engine::Node* b = s.home->groupLeftBtn->node()->Find("btnGloves");
        ASSERT_NE(b, nullptr);
        s.Tap(b->GetComponent<engine::ui::Button>());
        s.f.ts().StepSeconds(0.7f);
    }
    GlovesItem* Item(int i) { return screen->glovesItemsSpawned.at(size_t(i)); }
    // Null while the player has no hand. Call it afresh after equipping, since the node is
    // replaced.
    engine::Node* Hand() { return s.f.gc().player->handEvents ? s.f.gc().player->handEvents->node() : nullptr; }
};

}  // namespace

TEST(GlovesScreen, ListsEveryGloveAndEquipsAnOwnedOne) {
    Gloves g;
    ASSERT_NE(g.screen, nullptr);
    g.Open();
    EXPECT_EQ(g.s.ui->currentScreen, ScreenX::SGloves);
    EXPECT_NEAR(g.screen->imgBGGloves->anchoredPosition.y, 0.f, 0.5f);
    const int count = int(g.s.f.gc().allGlovesAvatar.size());
    ASSERT_EQ(int(g.screen->glovesItemsSpawned.size()), count);
    // The division is on whole numbers: 10 gloves would give 345 * 3 + 125 = 1160.
    EXPECT_FLOAT_EQ(g.screen->glovesContent->sizeDelta.y, 345.f * float(count / 3) + 125.f);
    // Index 4 is the second column of the second row in a grid of three columns, so it checks both
    // the sideways and the downward spacing.
    auto* fifth = engine::ui::RectTransform::Of(g.Item(4)->node());
    EXPECT_NEAR(fifth->anchoredPosition.x, 349.f, 0.01f);
    EXPECT_NEAR(fifth->anchoredPosition.y, -520.f, 0.01f);

    // The grid sits centred in its scroll view: as much room left of the first column as
    // right of the last.
    {
        const auto view = g.screen->glovesContent->node()->parent()->GetComponent<engine::ui::RectTransform>()->ScreenRect();
        const auto first = engine::ui::RectTransform::Of(g.Item(0)->node())->ScreenRect();
        // Items 0 and 2 are the two ends of the first row, so their outer edges give the margins
        // on either side.
        const auto last = engine::ui::RectTransform::Of(g.Item(2)->node())->ScreenRect();
        EXPECT_GT(first.min().x, view.min().x);
        EXPECT_LT(last.max().x, view.max().x);
        EXPECT_NEAR(first.min().x - view.min().x, view.max().x - last.max().x, 1.f);
    }

    // A fresh install owns gloves 0, 3, 4 and 9 and wears glove 0.
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        bool owned = i == 0 || i == 3 || i == 4 || i == 9;
        EXPECT_EQ(g.Item(i)->btnEquip->interactable, owned);
        EXPECT_EQ(g.Item(i)->btnEquipText->text, i == 0 ? "USED" : "USE");
        // Reading red alone is enough to tell the normal tint, 1, from black, 0.
        EXPECT_EQ(g.Item(i)->thisAvatar->color.r, owned ? 1.f : 0.f) << "a glove not owned shows black";
    }

    engine::Node* oldHand = g.Hand();
    // A weak pointer lets the test ask about the old hand after it may have been freed; the raw
    // pointer must not be used after the tap.
    std::weak_ptr<engine::Node> oldWeak = oldHand->weak();
    g.s.Tap(g.Item(3)->btnEquip);
    EXPECT_EQ(g.s.f.GetInt(SS::saveUsingGloves), 3);
    EXPECT_EQ(g.Item(3)->btnEquipText->text, "USED");
    EXPECT_EQ(g.Item(0)->btnEquipText->text, "USE");
    // The swap is given one frame. After it the old node may be freed or merely dead, and both are
    // accepted.
    g.s.f.ts().Step();
    EXPECT_TRUE(oldWeak.expired() || !oldWeak.lock()->IsAlive()) << "the old hand goes";
    ASSERT_NE(g.Hand(), nullptr);
    // The hand in use is a copy, so it is matched to glove 3 through the template both come from.
    EXPECT_EQ(g.Hand()->sourceTemplate(), g.s.f.gc().allGloves[3]->node()->sourceTemplate()) << "the new hand is glove 3's";

    // A locked glove's button does nothing.
    g.s.Tap(g.Item(1)->btnEquip);
    EXPECT_EQ(g.s.f.GetInt(SS::saveUsingGloves), 3);

    // Back: home again, the items gone.
    g.s.Tap(g.screen->imgBGGloves->node()->Find("btnBack")->GetComponent<engine::ui::Button>());
    g.s.f.ts().StepSeconds(0.7f);
    EXPECT_EQ(g.s.ui->currentScreen, ScreenX::SHome);
    EXPECT_TRUE(g.screen->glovesItemsSpawned.empty());
}

TEST(GlovesScreen, AnEarnedGloveIsTakenWhenShown) {
    Gloves g;
    // Saved before opening, since it is on showing that the screen takes an earned glove. The
    // stored value then reads 2.5 instead of 1.3, so opening the screen writes to the save.
    g.s.f.gc().SaveGloves(5, 1.3f);
    g.Open();
    EXPECT_TRUE(g.Item(5)->btnEquip->interactable);
    EXPECT_EQ(g.Item(5)->btnEquipText->text, "USE");
    EXPECT_NEAR(g.s.f.gc().LoadGloves().at(5), 2.5f, 1e-5f);
    g.s.Tap(g.Item(5)->btnEquip);
    EXPECT_EQ(g.s.f.GetInt(SS::saveUsingGloves), 5);
}
