// Taps go to what the player sees once it stands: while a screen slides, a tap on a sliding
// button or on what its path crosses does nothing, on the real main scene.
#include <gtest/gtest.h>

#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/ui/monster_view.h"
#include "game/ui/s_spin.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;
using testing_support::ScreensFixture;

namespace {
engine::Vec2 Centre(engine::ui::RectTransform* rt) { return rt->ScreenRect().center(); }
}  // namespace

TEST(TapsDuringSlides, PlayRisingOverTheSlotButtonIsPressedOnceItStandsAndGivesNoSlot) {
    ScreensFixture s;  // a fresh install: home with its first hint, PLAY rising from below
    auto& events = engine::ui::EventSystem::Of(s.f.scene());
    s.f.ts().Step();
    MonsterView* bar = s.ui->monsterView;
    ASSERT_NE(bar, nullptr);
    const size_t entries = bar->allBallButton.size();
    engine::ui::RectTransform* slotButton = ScreensFixture::Rect(bar->allBallButton[0]);
    ASSERT_TRUE(events.Sliding());
    int frames = 0, covered = 0;
    while (events.Sliding() && frames++ < 120) {
        // The spot PLAY's path crosses, tapped only while PLAY is drawn over it.
        engine::Node* hit = events.Raycast(Centre(slotButton));
        if (hit && hit->IsChildOf(s.home->btnPlay->node())) {
            events.Click(Centre(slotButton));
            ++covered;
        }
        s.f.ts().Step();
        EXPECT_EQ(s.ui->currentScreen, ScreenX::SHome) << "nothing is pressed while PLAY moves";
    }
    EXPECT_GT(frames, 10);
    ASSERT_GT(covered, 0) << "PLAY never crossed the slot button";
    EXPECT_EQ(bar->allBallButton.size(), entries) << "no slot was given";
    s.f.ts().StepSeconds(1.f);
    EXPECT_EQ(s.ui->currentScreen, ScreenX::SIngame) << "the taps on PLAY played, once it stood";
    EXPECT_EQ(bar->allBallButton.size(), entries);
}

TEST(TapsDuringSlides, TapsOnTheSpinButtonSlidingInSpendOneTicketOnceItStands) {
    ScreensFixture s;
    s.f.SetInt(SS::checkFirstTimePlay, 0);
    s.f.SetInt(SS::saveLevel, 5);
    s.f.SetInt(SS::saveTicket, 3);
    auto& events = engine::ui::EventSystem::Of(s.f.scene());
    auto* spin = dynamic_cast<SSpin*>(s.ui->sSpin);
    ASSERT_NE(spin, nullptr);
    s.f.ts().StepSeconds(1.f);
    s.Tap(s.home->groupRightBtn->node()->Find("btnSpin")->GetComponent<engine::ui::Button>());
    ASSERT_TRUE(s.f.ts().StepUntil([&] { return s.ui->currentScreen == ScreenX::SSpin; }, 2.f));
    s.f.ts().Step();
    ASSERT_TRUE(events.Sliding());
    while (events.Sliding()) {
        events.Click(Centre(spin->btnSpin));
        s.f.ts().Step();
        EXPECT_EQ(s.f.GetInt(SS::saveTicket), 3) << "nothing is spent while the button moves";
    }
    s.f.ts().Step();
    EXPECT_TRUE(spin->spinning);
    EXPECT_EQ(s.f.GetInt(SS::saveTicket), 2) << "the taps made during the slide spin once";
    s.f.ts().StepSeconds(1.f);
    EXPECT_EQ(s.f.GetInt(SS::saveTicket), 2);
}

// Back pressed while a side screen slides in waits and goes home once the screen stands.
TEST(TapsDuringSlides, BackDuringASlideGoesBackOnceItStands) {
    ScreensFixture s;
    s.f.SetInt(SS::checkFirstTimePlay, 0);
    s.f.SetInt(SS::saveLevel, 5);
    auto& events = engine::ui::EventSystem::Of(s.f.scene());
    s.f.ts().StepSeconds(1.f);
    s.Tap(s.home->groupLeftBtn->node()->Find("btnShop")->GetComponent<engine::ui::Button>());
    ASSERT_TRUE(s.f.ts().StepUntil([&] { return s.ui->currentScreen == ScreenX::SShop; }, 2.f));
    ASSERT_TRUE(events.Sliding());
    events.Key(engine::Key::Back);
    events.Key(engine::Key::Back);
    s.f.ts().Step();
    EXPECT_EQ(s.ui->currentScreen, ScreenX::SShop) << "back waits while the shop slides in";
    s.f.ts().StepSeconds(2.f);
    EXPECT_EQ(s.ui->currentScreen, ScreenX::SHome);
    EXPECT_FALSE(s.toast->isShowing()) << "the second press did not reach home as a first quit press";
}
