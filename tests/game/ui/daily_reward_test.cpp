// The daily reward popup on the real main scene: opened from home, one claim per day, five in all.
#include <chrono>
#include <set>

#include <gtest/gtest.h>

#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/data/data_dir.h"
#include "game/data/static_string.h"
#include "game/ui/monster_view.h"
#include "game/scene/main_scene.h"
#include "game/ui/p_daily_reward.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;
using testing_support::ScreensFixture;

namespace {

using Clock = std::chrono::system_clock;

// Plays the daily reward popup over several days on a clock that the test owns. The constructor
// saves a last claim 24 hours old and makes the game read the time from now, so a claim is due at
// once; NextDay moves that time on by a day and runs a frame. Prizes are claimed by tapping the
// popup's buttons, and the results are read from its tiles, the monster bar and the saved claim
// count. The first test goes through all five days and beyond, the second enters at day three.
struct Daily {
    ScreensFixture s;
    // Starts at the real time and then stands still until NextDay moves it, so a slow run cannot
    // slip into another day.
    Clock::time_point now = Clock::now();
    PDailyReward* popup = nullptr;
    MonsterView* bar = nullptr;

    Daily() {
        s.f.SetInt(SS::checkFirstTimePlay, 0);
        s.f.SetInt(SS::saveLevel, 5);
        s.f.runtime().prefs->SetString(SS::saveTimeLastDailyClaim, game::EncodeDateTimeText(now - std::chrono::hours(24)));
        // The lambda reads now through this, so a change is seen at the next call. It also ties
        // the clock to this object, which must not be copied or moved.
        s.f.gc().clock = [this] { return now; };
        popup = dynamic_cast<PDailyReward*>(s.ui->pDaily);
        bar = s.ui->monsterView;
        s.f.ts().StepSeconds(1.f);
    }
    engine::ui::Button* HomeButton() {
        // Gives null when the node is missing, so a test can assert on it instead of crashing.
        engine::Node* n = s.home->groupLeftBtn->node()->Find("btnDaily");
        return n ? n->GetComponent<engine::ui::Button>() : nullptr;
    }
    void Open() {
        s.Tap(HomeButton());
        s.f.ts().StepSeconds(0.6f);
    }
    engine::ui::Button* Claim() { return popup->imgBG->node()->Find("btnClaim")->GetComponent<engine::ui::Button>(); }
    bool ClaimLooksSpent() {
        auto* b = Claim();
        // Compares the colour and not whether the button takes taps: a spent button still answers
        // with its click.
        return b->targetGraphic->tint == b->disabledColor;
    }
    engine::ui::Button* Ok() { return popup->panelReward->Find("btnClose")->GetComponent<engine::ui::Button>(); }
    engine::ui::Button* Quit() { return popup->imgBG->node()->Find("btnQuit")->GetComponent<engine::ui::Button>(); }
    // Green tiles are the claimed days plus the one that is due, while checks mark claimed days
    // only. With two days claimed and the third due, that is three green and two checks.
    int Green() const {
        int n = 0;
        for (auto* t : popup->allDay) n += t->sprite == popup->spriteGreen;
        return n;
    }
    int Checks() const {
        int n = 0;
        for (auto* c : popup->allCheck) n += c->activeSelf();
        return n;
    }
    std::multiset<int> BarIds() const {
        std::multiset<int> ids;
        // Starts at 1, leaving out the first entry of the bar. A multiset keeps duplicates, so two
        // slots with the same species count as two.
        for (size_t i = 1; i < bar->allBallButton.size(); ++i) ids.insert(bar->allBallButton[i]->slot->IDMonster);
        return ids;
    }
    size_t Slots() const { return bar->allBallButton.size(); }
    // The next day, seen by the popup on the next frame.
    void NextDay() {
        now += std::chrono::hours(24);
        s.f.ts().Step();
    }
};

}  // namespace

TEST(DailyReward, FiveDaysOfPrizesThenTheButtonGoes) {
    Daily d;
    ASSERT_NE(d.popup, nullptr);
    ASSERT_NE(d.HomeButton(), nullptr);
    // Kept from the start, because the daily button is gone at the end and the shop button must
    // then stand in exactly this place.
    const engine::Vec2 dailyPlace = ScreensFixture::Rect(d.HomeButton())->anchoredPosition;
    EXPECT_TRUE(d.s.home->btnDailyFX->activeSelf()) << "a claim is due on a fresh install";
    d.Open();
    EXPECT_EQ(d.s.ui->currentPopup, Popup::PDaily);
    EXPECT_NEAR(d.popup->imgBG->anchoredPosition.y, 0.f, 0.5f);
    EXPECT_FALSE(d.popup->panelReward->activeSelf());
    EXPECT_EQ(d.Green(), 1);
    EXPECT_EQ(d.Checks(), 0);

    // Day 1: a new slot holding monster 102.
    size_t slots = d.Slots();
    d.s.Tap(d.Claim());
    EXPECT_TRUE(d.popup->panelReward->activeSelf());
    EXPECT_EQ(d.popup->rewardText->text, "+1 Monster");
    EXPECT_EQ(d.Slots(), slots + 1);
    EXPECT_EQ(d.BarIds().count(102), 1u);
    EXPECT_EQ(d.s.f.GetInt(SS::saveDailyClaimed), 1);
    d.s.Tap(d.Ok());
    EXPECT_FALSE(d.popup->panelReward->activeSelf());
    // The claimed day stays green and gains its check; the next day is not green yet, as it is not
    // due.
    EXPECT_EQ(d.Green(), 1);
    EXPECT_EQ(d.Checks(), 1);

    // The same day again: the button looks spent, and a tap gives nothing but the click.
    EXPECT_TRUE(d.ClaimLooksSpent());
    d.s.Tap(d.Claim());
    EXPECT_FALSE(d.popup->panelReward->activeSelf());
    EXPECT_EQ(d.s.f.GetInt(SS::saveDailyClaimed), 1);
    EXPECT_EQ(d.Slots(), slots + 1);

    // Day 2: one empty slot.
    d.NextDay();
    EXPECT_FALSE(d.ClaimLooksSpent()) << "a new day can be claimed";
    // The popup has stayed open over the change of day, so the test calls this itself before it
    // counts the green tiles.
    d.popup->LoadClaimed();
    EXPECT_EQ(d.Green(), 2);
    d.s.Tap(d.Claim());
    EXPECT_EQ(d.popup->rewardText->text, "+1 Monster Slot");
    EXPECT_EQ(d.popup->rewardImg->sprite, d.popup->slotPrizeSprite);
    EXPECT_EQ(d.Slots(), slots + 2);
    d.s.Tap(d.Ok());

    // Day 3: every monster of the bar that can evolve does (102 becomes 202).
    d.NextDay();
    d.s.Tap(d.Claim());
    EXPECT_EQ(d.popup->rewardText->text, "Evolve Monster");
    // Evolving replaces the monster in its slot, so the old id must be gone as well as the new one
    // present.
    EXPECT_EQ(d.BarIds().count(102), 0u);
    EXPECT_EQ(d.BarIds().count(202), 1u);
    d.s.Tap(d.Ok());

    // Day 4: two empty slots; day 5: monster 120.
    d.NextDay();
    d.s.Tap(d.Claim());
    EXPECT_EQ(d.popup->rewardText->text, "+2 Monster Slot");
    EXPECT_EQ(d.Slots(), slots + 4);
    d.s.Tap(d.Ok());
    d.NextDay();
    d.s.Tap(d.Claim());
    EXPECT_EQ(d.popup->rewardText->text, "+1 Monster");
    EXPECT_EQ(d.BarIds().count(120), 1u);
    d.s.Tap(d.Ok());
    EXPECT_EQ(d.Checks(), 5);
    EXPECT_EQ(d.s.f.GetInt(SS::saveDailyClaimed), 5);

    // No sixth prize, and home no longer offers the popup.
    d.NextDay();
    // A new day has come but all five prizes are taken, so the tap must open no panel, and the
    // slot count stays at the +5 of day five.
    d.s.Tap(d.Claim());
    EXPECT_FALSE(d.popup->panelReward->activeSelf());
    EXPECT_EQ(d.Slots(), slots + 5);
    d.s.Tap(d.Quit());
    d.s.f.ts().StepSeconds(0.6f);
    EXPECT_EQ(d.s.ui->currentPopup, Popup::None);
    EXPECT_FALSE(d.s.home->btnDaily->activeSelf());
    // The buttons under it move up into its place: the column has no gap.
    auto place = [&](const char* name) { return ScreensFixture::Rect(d.s.home->groupLeftBtn->node()->Find(name))->anchoredPosition; };
    EXPECT_EQ(place("btnShop"), dailyPlace);
    // Shows home a second time to prove that the shift is not applied again with each show.
    d.s.ui->ShowScreen(ScreenX::SHome);
    d.s.f.ts().StepSeconds(0.6f);
    EXPECT_EQ(place("btnShop"), dailyPlace) << "and on every later show";
}

TEST(DailyReward, DayThreeWithNothingToEvolveGivesMonster107) {
    Daily d;
    // Written before the popup opens, so it starts on day three. This bar was given no monster
    // that can evolve, which leads to the replacement prize.
    d.s.f.SetInt(SS::saveDailyClaimed, 2);
    d.Open();
    EXPECT_EQ(d.Green(), 3);
    EXPECT_EQ(d.Checks(), 2);
    d.s.Tap(d.Claim());
    EXPECT_EQ(d.popup->rewardText->text, "+1 Monster");
    EXPECT_EQ(d.BarIds().count(107), 1u);
    EXPECT_EQ(d.s.f.GetInt(SS::saveDailyClaimed), 3);
    // The claim is stamped with the time it was made: the highlight is off until tomorrow.
    d.s.Tap(d.Ok());
    d.s.Tap(d.Quit());
    d.s.f.ts().StepSeconds(0.6f);
    // Three of five prizes are claimed, so the button stays, while its highlight goes until the
    // next day.
    EXPECT_TRUE(d.s.home->btnDaily->activeSelf());
    EXPECT_FALSE(d.s.home->btnDailyFX->activeSelf());
}
