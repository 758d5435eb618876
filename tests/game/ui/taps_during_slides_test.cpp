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

TEST(TapsDuringSlides, PlayRisingOverTheSlotButtonGivesNoSlotAndStartsOnlyOnceItStands) {
    ScreensFixture s;  // a fresh install: home with its first hint, PLAY rising from below
    auto& events = engine::ui::EventSystem::Of(s.f.scene());
    s.f.ts().Step();
    MonsterView* bar = s.ui->monsterView;
    ASSERT_NE(bar, nullptr);
    const size_t entries = bar->allBallButton.size();
    engine::ui::RectTransform* slotButton = ScreensFixture::Rect(bar->allBallButton[0]);
    ASSERT_TRUE(events.Sliding());
    int frames = 0;
    while (events.Sliding() && frames++ < 120) {
        events.Click(Centre(s.home->btnPlay));  // where PLAY is drawn this frame
        s.f.ts().Step();
        events.Click(Centre(slotButton));  // the spot PLAY's path crosses
        s.f.ts().Step();
    }
    EXPECT_GT(frames, 10);
    EXPECT_EQ(bar->allBallButton.size(), entries) << "no slot was given";
    EXPECT_FALSE(s.f.gc().isPlaying);
    EXPECT_EQ(s.ui->currentScreen, ScreenX::SHome);
    s.f.ts().StepSeconds(0.6f);
    EXPECT_TRUE(s.ui->sHome->node()->activeSelf()) << "home stayed: PLAY was never pressed";

    events.Click(Centre(s.home->btnPlay));
    s.f.ts().StepSeconds(1.f);
    EXPECT_EQ(s.ui->currentScreen, ScreenX::SIngame) << "standing still, PLAY plays";
    EXPECT_EQ(bar->allBallButton.size(), entries);
}

TEST(TapsDuringSlides, TheSpinButtonSlidingInSpendsNoTicketUntilItStands) {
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
    }
    EXPECT_EQ(s.f.GetInt(SS::saveTicket), 3);
    EXPECT_FALSE(spin->spinning);
    events.Click(Centre(spin->btnSpin));
    s.f.ts().Step();
    EXPECT_EQ(s.f.GetInt(SS::saveTicket), 2);
    EXPECT_TRUE(spin->spinning);
}
