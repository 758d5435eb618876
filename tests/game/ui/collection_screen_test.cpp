// The collection screen on the real main scene: three world pages of the catalogue and the
// rewards for caught monsters, driven by taps.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/ui/s_collection.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;
using testing_support::ScreensFixture;

namespace {

// Opens the collection screen through taps from home and checks what its three pages, reward tiles
// and scroll lists show. Collection sets the saved level, Catch records species through the game
// controller, and Open then goes home and taps the collection button, so catches have to be saved
// before Open to be seen on the pages. The page number, the world number and the index into the
// screen's lists are the same value: 0 is grass and 1 is fire. Items and Reward only look up
// widgets on the screen, and the tests compare them with the catalogue and the saved data.
bool InWorld(const MonsterInfo* m, int w) { return std::find(m->world.begin(), m->world.end(), w) != m->world.end(); }

// Use in this order: construct, Catch, Open, then look things up. The screen stays null if the
// cast in the constructor fails, which the first test asserts before using it.
struct Collection {
    ScreensFixture s;
    SCollection* screen = nullptr;

    Collection() {
        s.f.SetInt(SS::checkFirstTimePlay, 0);
        s.f.SetInt(SS::saveLevel, 5);
        screen = dynamic_cast<SCollection*>(s.ui->sCollection);
    }
    // Catches the first `n` species of world `w`, in catalogue order; returns them.
    std::vector<int> Catch(int w, int n) {
        std::vector<int> ids;
        // The size is tested before each push, so asking for more species than the world has
        // returns a shorter list instead of failing.
        for (MonsterInfo* m : s.f.gc().allMonster)
            if (int(ids.size()) < n && InWorld(m, w)) ids.push_back(m->ID);
        for (int id : ids) s.f.gc().SaveMonsterCollection(id);
        return ids;
    }
    // ASSERT_NE returns from the function it stands in, so Open has to return void, and a missing
    // button ends Open rather than the test that called it.
    void Open() {
        s.ui->ShowScreen(ScreenX::SHome);
        s.f.ts().StepSeconds(1.f);
        engine::Node* b = s.home->groupLeftBtn->node()->Find("btnCollection");
        ASSERT_NE(b, nullptr);
        s.Tap(b->GetComponent<engine::ui::Button>());
        s.f.ts().StepSeconds(0.7f);
    }
    // Only direct children that carry MonsterInCollection count. The number labels are children of
    // the same content node and are skipped here; the order is that of the children.
    std::vector<MonsterInCollection*> Items(int page) {
        std::vector<MonsterInCollection*> v;
        for (auto& c : screen->contentOfList[size_t(page)]->node()->children())
            if (auto* m = c->GetComponent<MonsterInCollection>()) v.push_back(m);
        return v;
    }
    // Searches by thisID, so the result does not depend on the order of the list. Null means that
    // no tile has this id.
    CollectionReward* Reward(int id) {
        for (auto* r : screen->allCollectionReward)
            if (r->thisID == id) return r;
        return nullptr;
    }
};

}  // namespace

TEST(CollectionScreen, PagesShowEveryMonsterOfTheirWorldCaughtOnesInColour) {
    Collection c;
    ASSERT_NE(c.screen, nullptr);
    std::vector<int> caught = c.Catch(1, 3);  // three fire monsters
    c.Open();
    EXPECT_EQ(c.s.ui->currentScreen, ScreenX::SCollection);
    EXPECT_NEAR(c.screen->imgBGCollection->anchoredPosition.y, 0.f, 0.5f);
    // The strip that holds the pages stands at x 720 for page 0 and at 0 for page 1, as the check
    // after the tab tap shows.
    EXPECT_NEAR(c.screen->allMonsterView->anchoredPosition.x, 720.f, 0.5f) << "the grass page first";
    for (int w = 0; w < 3; ++w) {
        SCOPED_TRACE(w);
        auto items = c.Items(w);
        // The expected count is taken from the catalogue, so adding a species does not break the
        // test.
        size_t expected = size_t(std::count_if(c.s.f.gc().allMonster.begin(), c.s.f.gc().allMonster.end(),
                                               [w](MonsterInfo* m) { return InWorld(m, w); }));
        ASSERT_EQ(items.size(), expected);
        // Each monster takes 128 units and the page adds 32 once: ten monsters would give 1312.
        EXPECT_FLOAT_EQ(c.screen->contentOfList[size_t(w)]->sizeDelta.x, 128.f * float(expected) + 32.f);
        EXPECT_FLOAT_EQ(c.screen->slideReward[size_t(w)]->maxValue, float(expected));
        int white = 0;
        for (auto* m : items) {
            // Looked up on all three pages, not just on fire: a species that lists two worlds has
            // to show as caught on both.
            bool isCaught = std::count(caught.begin(), caught.end(), m->IDMonster) > 0;
            EXPECT_EQ(m->thisImg->color.r, isCaught ? 1.f : 0.f) << m->IDMonster;
            white += isCaught;
        }
        EXPECT_EQ(c.screen->txtReward[size_t(w)]->text, std::to_string(white));
    }
    // The loop only proves that the text agrees with the number of coloured pictures. This fixed
    // value also fails if both were wrong in the same way.
    EXPECT_EQ(c.screen->txtReward[1]->text, "3");
    // Labels count the page's monsters in catalogue order.
    std::vector<std::string> labels;
    for (auto& ch : c.screen->contentOfList[0]->node()->children())
        if (auto* t = ch->GetComponent<engine::ui::Text>()) labels.push_back(t->text);
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[0], "#001");
    EXPECT_EQ(labels[1], "#002");

    auto* fire = c.screen->btnTab[1];
    c.s.Tap(fire->node()->GetComponent<engine::ui::Button>());
    c.s.f.ts().StepSeconds(0.3f);
    EXPECT_NEAR(c.screen->allMonsterView->anchoredPosition.x, 0.f, 0.5f);
    // The first index is the tab, the second its state: 1 for the open tab and 0 for a closed one.
    EXPECT_EQ(fire->sprite, c.screen->spritesBtnTab[1][1]);
    EXPECT_EQ(c.screen->btnTab[0]->sprite, c.screen->spritesBtnTab[0][0]);

    c.s.Tap(c.screen->imgBGCollection->node()->Find("btnBack")->GetComponent<engine::ui::Button>());
    c.s.f.ts().StepSeconds(0.7f);
    EXPECT_EQ(c.s.ui->currentScreen, ScreenX::SHome);
    EXPECT_TRUE(c.Items(0).empty()) << "the pages are emptied";
}

TEST(CollectionScreen, RewardsForThirtyGrassMonstersAreClaimedOnce) {
    Collection c;
    // Thirty catches reach the thresholds 15 and 30 but not 45, so rewards 0 and 1 can be claimed
    // and reward 2 cannot.
    c.Catch(0, 30);
    // Asked before the screen has been opened, so the answer must not need the tiles to be painted
    // first.
    EXPECT_TRUE(SCollection::CheckReward());
    c.Open();
    ASSERT_NE(c.Reward(0), nullptr);
    EXPECT_TRUE(c.Reward(0)->thisBtn->interactable);
    EXPECT_TRUE(c.Reward(1)->thisBtn->interactable);
    EXPECT_FALSE(c.Reward(2)->thisBtn->interactable);
    EXPECT_EQ(c.Reward(2)->txtClaimStatus->text, "???");
    EXPECT_FALSE(c.Reward(3)->thisBtn->interactable) << "no fire monster caught";

    MonsterView* bar = c.s.ui->monsterView;
    // Taken before the claim, so the slot checks below measure what the reward adds and not the
    // size the bar starts with.
    size_t slots = bar->allBallButton.size();
    c.s.Tap(c.Reward(0)->thisBtn);
    EXPECT_EQ(c.Reward(0)->txtClaimStatus->text, "Claimed");
    // The claimed face shows at once and fits its place, not only after the screen is reopened.
    auto* status = c.Reward(0)->txtClaimStatus;
    EXPECT_LE(status->Layout(ScreensFixture::Rect(status)->rect(), 1.f).size.x, ScreensFixture::Rect(status)->rect().width + 0.5f)
        << "Claimed runs onto the next reward";
    EXPECT_FALSE(c.Reward(0)->thisBtn->interactable);
    EXPECT_EQ(bar->allBallButton.size(), slots + 1);
    EXPECT_EQ(c.s.f.GetInt(SS::saveCollectionRewardClaimed), 2);
    EXPECT_FALSE(c.s.f.gc().LoadCollectionReward().at(0));
    // This holds while at least one reached reward is unclaimed; it turns false at the end of the
    // test, once reward 1 is taken too.
    EXPECT_TRUE(SCollection::CheckReward()) << "reward 1 still waits";

    // A second tap on the same tile must leave the bar at one extra slot.
    c.s.Tap(c.Reward(0)->thisBtn);
    EXPECT_EQ(bar->allBallButton.size(), slots + 1) << "claimed once";

    // The next show paints it as claimed; the home marker follows what is left.
    c.s.Tap(c.screen->imgBGCollection->node()->Find("btnBack")->GetComponent<engine::ui::Button>());
    c.s.f.ts().StepSeconds(0.7f);
    EXPECT_TRUE(c.s.home->btnCollectionFX->activeSelf());
    c.Open();
    EXPECT_EQ(c.Reward(0)->txtClaimStatus->fontSize, 25.f);
    c.s.Tap(c.Reward(1)->thisBtn);
    EXPECT_FALSE(SCollection::CheckReward());
}

TEST(CollectionScreen, RewardTilesNameTheirThresholdAndKeepTheirTextsOffThePictures) {
    Collection c;
    c.Catch(0, 30);
    c.Open();
    // The texts, pictures and bar are compared in screen space, because anchored positions under
    // different parents cannot be compared directly.
    auto screenRect = [](engine::Component* x) { return ScreensFixture::Rect(x)->ScreenRect(); };
    const char* thresholds[3] = {"15", "30", "45"};
    for (int id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        CollectionReward* r = c.Reward(id);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->txtRewardPoint, nullptr);
        EXPECT_EQ(r->txtRewardPoint->text, thresholds[id]);
        engine::ui::Rect tile = screenRect(r->thisImg);
        EXPECT_FALSE(screenRect(r->txtClaimStatus).Overlaps(tile)) << "the status is drawn over the picture";
        EXPECT_FALSE(screenRect(r->txtRewardPoint).Overlaps(tile));
        EXPECT_FALSE(screenRect(r->txtRewardPoint).Overlaps(screenRect(c.screen->slideReward[0]))) << "under the bar";
        // Starts at the second tile, since the first has no left neighbour; each tile is compared
        // with the one before it.
        if (id > 0) {
            EXPECT_FALSE(screenRect(c.Reward(id - 1)->thisImg).Overlaps(tile)) << "tiles side by side";
        }
    }
    // "Claimed" keeps to its tile's width, in the face it has at once and after a new show.
    c.s.Tap(c.Reward(0)->thisBtn);
    // Measures the laid out text and not the rectangle of its widget, because text can run past
    // its rectangle. Half a unit is allowed for rounding.
    auto fitsTile = [](CollectionReward* r) {
        engine::ui::Text* t = r->txtClaimStatus;
        float width = t->Layout(ScreensFixture::Rect(t)->rect(), 1.f).size.x;
        return width <= ScreensFixture::Rect(r->thisImg)->rect().width + 0.5f;
    };
    EXPECT_TRUE(fitsTile(c.Reward(0)));
    // Leaving and opening again makes the screen paint the claimed tile from saved data, a
    // different path from the change made by the tap.
    c.s.Tap(c.screen->imgBGCollection->node()->Find("btnBack")->GetComponent<engine::ui::Button>());
    c.s.f.ts().StepSeconds(0.7f);
    c.Open();
    EXPECT_EQ(c.Reward(0)->txtClaimStatus->text, "Claimed");
    EXPECT_TRUE(fitsTile(c.Reward(0)));
}

TEST(CollectionScreen, APageScrollsByDragAndByTheWheel) {
    Collection c;
    c.Open();
    auto& events = engine::ui::EventSystem::Of(c.s.f.scene());
    engine::ui::RectTransform* content = c.screen->contentOfList[0];
    engine::Vec2 mid = ScreensFixture::Rect(content->node()->parent())->ScreenRect().center();  // the page's viewport
    // The scroll list sits two levels above the content: content, viewport, list.
    auto* list = content->node()->parent()->parent()->GetComponent<engine::ui::ScrollRect>();
    ASSERT_NE(list, nullptr);
    // Without inertia the content stops where the drag leaves it, so the second pass starts from a
    // resting position.
    list->inertia = false;
    for (int pointer : {-1, 0}) {  // the mouse, then a finger
        SCOPED_TRACE(pointer);
        // Read again in each pass, because the second drag starts where the first one ended.
        float before = content->anchoredPosition.x;
        events.Drag(mid, mid - engine::Vec2(150.f, 0.f), 6, pointer);
        c.s.f.ts().Step();
        EXPECT_LT(content->anchoredPosition.x, before - 100.f) << "the page follows the drag";
    }
    float before = content->anchoredPosition.x;
    // A vertical wheel step has to move this horizontal list: a negative y moves the content left.
    events.Wheel(mid, engine::Vec2(0.f, -3.f));
    c.s.f.ts().Step();
    EXPECT_LT(content->anchoredPosition.x, before - 100.f) << "the wheel turned down shows later monsters";
    // Far more than the page is long, so the list has to stop at its start; the opposite turn
    // below has to stop at its end, where the normalized x is 1.
    events.Wheel(mid, engine::Vec2(0.f, 1000.f));
    c.s.f.ts().Step();
    EXPECT_NEAR(content->anchoredPosition.x, 0.f, 0.5f) << "and up brings the first back";
    // The last monster of the page can be brought into view.
    events.Wheel(mid, engine::Vec2(0.f, -1000.f));
    c.s.f.ts().Step();
    EXPECT_NEAR(list->normalizedPosition().x, 1.f, 1e-3f);
}
