// The collection screen on the real main scene: three world pages of the catalogue and the
// rewards for caught monsters, driven by taps.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/ui/s_collection.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;
using testing_support::ScreensFixture;

namespace {

bool InWorld(const MonsterInfo* m, int w) { return std::find(m->world.begin(), m->world.end(), w) != m->world.end(); }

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
        for (MonsterInfo* m : s.f.gc().allMonster)
            if (int(ids.size()) < n && InWorld(m, w)) ids.push_back(m->ID);
        for (int id : ids) s.f.gc().SaveMonsterCollection(id);
        return ids;
    }
    void Open() {
        s.ui->ShowScreen(ScreenX::SHome);
        s.f.ts().StepSeconds(1.f);
        engine::Node* b = s.home->groupLeftBtn->node()->Find("btnCollection");
        ASSERT_NE(b, nullptr);
        s.Tap(b->GetComponent<engine::ui::Button>());
        s.f.ts().StepSeconds(0.7f);
    }
    std::vector<MonsterInCollection*> Items(int page) {
        std::vector<MonsterInCollection*> v;
        for (auto& c : screen->contentOfList[size_t(page)]->node()->children())
            if (auto* m = c->GetComponent<MonsterInCollection>()) v.push_back(m);
        return v;
    }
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
    EXPECT_NEAR(c.screen->allMonsterView->anchoredPosition.x, 720.f, 0.5f) << "the grass page first";
    for (int w = 0; w < 3; ++w) {
        SCOPED_TRACE(w);
        auto items = c.Items(w);
        size_t expected = size_t(std::count_if(c.s.f.gc().allMonster.begin(), c.s.f.gc().allMonster.end(),
                                               [w](MonsterInfo* m) { return InWorld(m, w); }));
        ASSERT_EQ(items.size(), expected);
        EXPECT_FLOAT_EQ(c.screen->contentOfList[size_t(w)]->sizeDelta.x, 128.f * float(expected) + 32.f);
        EXPECT_FLOAT_EQ(c.screen->slideReward[size_t(w)]->maxValue, float(expected));
        int white = 0;
        for (auto* m : items) {
            bool isCaught = std::count(caught.begin(), caught.end(), m->IDMonster) > 0;
            EXPECT_EQ(m->thisImg->color.r, isCaught ? 1.f : 0.f) << m->IDMonster;
            white += isCaught;
        }
        EXPECT_EQ(c.screen->txtReward[size_t(w)]->text, std::to_string(white));
    }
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
    EXPECT_EQ(fire->sprite, c.screen->spritesBtnTab[1][1]);
    EXPECT_EQ(c.screen->btnTab[0]->sprite, c.screen->spritesBtnTab[0][0]);

    c.s.Tap(c.screen->imgBGCollection->node()->Find("btnBack")->GetComponent<engine::ui::Button>());
    c.s.f.ts().StepSeconds(0.7f);
    EXPECT_EQ(c.s.ui->currentScreen, ScreenX::SHome);
    EXPECT_TRUE(c.Items(0).empty()) << "the pages are emptied";
}

TEST(CollectionScreen, RewardsForThirtyGrassMonstersAreClaimedOnce) {
    Collection c;
    c.Catch(0, 30);
    EXPECT_TRUE(SCollection::CheckReward());
    c.Open();
    ASSERT_NE(c.Reward(0), nullptr);
    EXPECT_TRUE(c.Reward(0)->thisBtn->interactable);
    EXPECT_TRUE(c.Reward(1)->thisBtn->interactable);
    EXPECT_FALSE(c.Reward(2)->thisBtn->interactable);
    EXPECT_EQ(c.Reward(2)->txtClaimStatus->text, "???");
    EXPECT_FALSE(c.Reward(3)->thisBtn->interactable) << "no fire monster caught";

    MonsterView* bar = c.s.ui->monsterView;
    size_t slots = bar->allBallButton.size();
    c.s.Tap(c.Reward(0)->thisBtn);
    EXPECT_EQ(c.Reward(0)->txtClaimStatus->text, "Claimed");
    // The claimed face shows at once and fits its place, not only after the screen is reopened.
    auto* status = c.Reward(0)->txtClaimStatus;
    EXPECT_LE(status->PreferredSize().x, ScreensFixture::Rect(status)->rect().width) << "Claimed runs onto the next reward";
    EXPECT_FALSE(c.Reward(0)->thisBtn->interactable);
    EXPECT_EQ(bar->allBallButton.size(), slots + 1);
    EXPECT_EQ(c.s.f.GetInt(SS::saveCollectionRewardClaimed), 2);
    EXPECT_FALSE(c.s.f.gc().LoadCollectionReward().at(0));
    EXPECT_TRUE(SCollection::CheckReward()) << "reward 1 still waits";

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
