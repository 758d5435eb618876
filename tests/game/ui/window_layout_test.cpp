// The portrait layout on windows of any shape, checked as rectangles in window pixels: every
// button can be reached, the monster bar covers nothing that must be tapped, and a window
// resized while playing lays out again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/ui/monster_view.h"
#include "engine/render/components.h"
#include "game/ui/buff.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/monster_util.h"
#include "game/ui/fixed_touch_field.h"
#include "game/ui/s_exchange.h"
#include "game/ui/save_warning.h"
#include "engine/store/storage_status.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;
using engine::ui::Rect;
using testing_support::ScreensFixture;

namespace {

struct Size {
    int w, h;
};
// The shapes run from 300x900, three times as tall as wide, to 2560x720, more than three times as
// wide as tall, with a square between. 450x800 and 720x1280 have the same 9:16 shape at two
// scales, so a margin fixed in pixels shows up as well as a wrong anchor.
const Size kSizes[] = {{360, 800}, {450, 800}, {720, 1280}, {800, 800}, {1280, 720}, {2560, 720}, {300, 900}};

std::string Name(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// The RectTransform is used without a null check, so the node must be a UI node. The rectangle is
// in window pixels with y pointing up.
Rect RectOf(engine::Node* n) { return n->GetComponent<engine::ui::RectTransform>()->ScreenRect(); }
Rect RectOf(engine::Component* c) { return RectOf(c->node()); }

bool Inside(const Rect& r, Size s) {
    return r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= float(s.w) + 0.5f && r.y + r.height <= float(s.h) + 0.5f;
}

// Buttons of `view` a player can press now, outside scrolling lists (whose rows scroll into view).
std::vector<engine::ui::Button*> PressableButtons(engine::Node* view) {
    std::vector<engine::ui::Button*> out;
    for (auto* b : view->GetComponentsInChildren<engine::ui::Button>()) {
        if (!b->IsInteractable()) continue;
        bool scrolled = false;
        // The walk starts at the button's own node and goes on to the root, past `view`, so a mask
        // at any height leaves the button out.
        for (engine::Node* p = b->node(); p && !scrolled; p = p->parent()) scrolled = p->GetComponent<engine::ui::RectMask2D>() != nullptr;
        if (!scrolled) out.push_back(b);
    }
    return out;
}

// A running game in a window of one size. `size` is what the checks measure against, while the
// game lays out by engine::Screen, so a test that resizes must change both.
struct Window {
    Size size;
    ScreensFixture s;
    // The preferences skip the first-time play and pick the level. They are written before the
    // clock runs, and the tests start measuring after one second of play.
    explicit Window(Size sz, int level = 2) : size(sz), s(sz.w, sz.h) {
        s.f.SetInt(SS::checkFirstTimePlay, 0);
        s.f.SetInt(SS::saveLevel, level);
        s.f.ts().StepSeconds(1.f);
    }
    // Read afresh on each call. A copy kept by a test goes stale after a resize and must be taken
    // again.
    Rect Bar() { return RectOf(s.ui->monsterView); }
    // Every pressable button of the view on top (the open popup, else the screen) lies inside
    // the window, clear of the bar, and a tap at its centre reaches it.
    void ExpectButtonsReachable(const char* where) {
        // An open popup wins over the screen under it, so a popup left open would be the view
        // checked in place of a screen shown later.
        UIController* view = s.ui->currentPopup != Popup::None ? s.ui->PopupView(s.ui->currentPopup) : s.ui->ScreenView(s.ui->currentScreen);
        ASSERT_NE(view, nullptr) << where;
        Rect bar = Bar();
        // With the bar hidden its rectangle means nothing to the player, so neither its fit nor
        // its overlap with buttons is checked.
        bool barShown = s.ui->monsterView->node()->activeInHierarchy();
        if (barShown) { EXPECT_TRUE(Inside(bar, size)) << where << ": the bar at " << Name(size); }
        auto buttons = PressableButtons(view->node());
        // An empty list would let the loop below pass without checking a single button.
        EXPECT_FALSE(buttons.empty()) << where;
        auto& events = engine::ui::EventSystem::Of(s.f.scene());
        for (auto* b : buttons) {
            Rect r = RectOf(b);
            const std::string what = std::string(where) + ": " + b->node()->name() + " at " + Name(size);
            EXPECT_TRUE(Inside(r, size)) << what;
            if (barShown) { EXPECT_FALSE(r.Overlaps(bar)) << what << " is under the bar"; }
            // The ray may hit a child of the button, such as its caption, so the click handler
            // found from the hit is compared, not the hit itself. Anything else drawn over the
            // centre gives another handler and fails. Taps are ignored while a screen slides, so
            // callers let the view settle first.
            EXPECT_EQ(engine::ui::FindHandler<engine::ui::IPointerClickHandler>(events.Raycast(r.center())), b) << what << " cannot be tapped";
        }
    }
};

}  // namespace

TEST(WindowLayout, HomeFitsEveryWindowAndTheBarLeavesPlayFree) {
    for (Size sz : kSizes) {
        SCOPED_TRACE(Name(sz));
        Window w(sz);
        ASSERT_EQ(w.s.ui->currentScreen, ScreenX::SHome);
        EXPECT_FALSE(RectOf(w.s.home->btnPlay).Overlaps(w.Bar()));
        for (auto* t : w.s.home->node()->GetComponentsInChildren<engine::ui::Text>())
            EXPECT_FALSE(RectOf(t).Overlaps(w.Bar())) << "caption \"" << t->text << "\" over the bar";
        w.ExpectButtonsReachable("home");
        // The first slots of the bar are in the window and big enough for a thumb.
        auto& slots = w.s.ui->monsterView->allBallButton;
        // Slot 0 is the button that gives a new slot; the slots that hold monsters begin at 1.
        Rect first = RectOf(slots[1]);
        EXPECT_TRUE(Inside(first, sz));
        // The limit follows the shorter side: 0.045 of 300 is 13.5 pixels in a 300x900 window, and
        // 32.4 pixels in a 1280x720 one.
        EXPECT_GE(std::min(first.width, first.height), 0.045f * float(std::min(sz.w, sz.h)));
    }
}

TEST(WindowLayout, TheBuffCardsAndTheirDeclineStayClearOfTheBar) {
    for (Size sz : kSizes) {
        SCOPED_TRACE(Name(sz));
        Window w(sz);
        w.s.home->BtnPlay();
        // The cards are measured after the move to the game screen has had time to end, as a
        // rectangle read midway would not be the final one.
        w.s.f.ts().StepSeconds(1.5f);
        ASSERT_EQ(w.s.ui->currentScreen, ScreenX::SIngame);
        ASSERT_NE(w.s.hud->buff1, nullptr);
        Rect bar = w.Bar();
        for (Buff* card : {w.s.hud->buff1, w.s.hud->buff2}) {
            Rect r = RectOf(card->thisRectTransform);
            EXPECT_TRUE(Inside(r, sz));
            EXPECT_FALSE(r.Overlaps(bar)) << "a buff card under the bar";
        }
        EXPECT_FALSE(RectOf(w.s.hud->btnNo).Overlaps(bar));
        w.ExpectButtonsReachable("buff choice");
        // The touch field covers the whole window.
        Rect field = RectOf(w.s.hud->touchField);
        EXPECT_NEAR(field.width, float(sz.w), 1.f);
        EXPECT_NEAR(field.height, float(sz.h), 1.f);
    }
}

TEST(WindowLayout, HintsPopupsAndResultsFitEveryWindow) {
    for (Size sz : kSizes) {
        SCOPED_TRACE(Name(sz));
        Window w(sz);
        // One reading serves the whole pass, since the window keeps its size until the next Window
        // is built.
        Rect bar = w.Bar();
        for (Popup hint : {Popup::PTutorial1, Popup::PTutorial2, Popup::PTutorial3, Popup::PTutorial4, Popup::PTutorial5}) {
            w.s.ui->ShowPopup(hint);
            // Only the bubble is held against the bar, not the whole popup.
            Rect bubble = RectOf(w.s.ui->PopupView(hint)->node()->Find("Bubble"));
            EXPECT_TRUE(Inside(bubble, sz)) << int(hint);
            EXPECT_FALSE(bubble.Overlaps(bar)) << "hint " << int(hint) << " over the bar";
        }
        for (Popup p : {Popup::PSettings, Popup::PDaily}) {
            w.s.ui->ShowPopup(p);
            w.s.f.ts().StepSeconds(0.6f);
            w.ExpectButtonsReachable(p == Popup::PSettings ? "settings" : "daily");
        }
        // Without this the daily popup would still be the current one, and ExpectButtonsReachable
        // would check it instead of the side screens.
        w.s.ui->ShowPopup(Popup::None);
        // The arena comes last on purpose: the team editor below opens over whichever screen this
        // loop leaves standing.
        for (ScreenX screen : {ScreenX::SShop, ScreenX::SCollection, ScreenX::SGloves, ScreenX::SArena}) {
            w.s.ui->ShowScreen(screen);
            w.s.f.ts().StepSeconds(0.7f);
            w.ExpectButtonsReachable("side screen");
        }
        w.s.ui->ShowPopup(Popup::PChangeInfo);  // over the arena lobby, with the bar to pick from
        w.s.f.ts().StepSeconds(0.7f);
        w.ExpectButtonsReachable("team editor");
        w.s.ui->ShowPopup(Popup::None);
        w.s.ui->ShowScreen(ScreenX::SWin);
        // Buttons that are not yet interactable are skipped by PressableButtons, so a shorter wait
        // could leave the win screen's exits unchecked.
        w.s.f.ts().StepSeconds(4.f);
        w.ExpectButtonsReachable("win");
        w.s.f.gc().Lose();
        w.s.f.ts().StepSeconds(1.f);
        w.ExpectButtonsReachable("lose");
    }
}

TEST(WindowLayout, AWindowResizedWhilePlayingLaysOutAgain) {
    Window w(Size{450, 800});
    w.s.home->BtnPlay();
    w.s.f.ts().StepSeconds(1.5f);
    // Declining the buffs starts play, which the assertion below relies on.
    w.s.hud->BtnNo();
    w.s.f.ts().StepSeconds(0.5f);
    ASSERT_TRUE(w.s.f.gc().isPlaying);
    auto& screen = engine::Screen::Of(w.s.f.scene());
    for (Size sz : {Size{1280, 720}, Size{2560, 720}, Size{360, 800}, Size{800, 800}}) {
        SCOPED_TRACE(Name(sz));
        // The same running game is resized in place, unlike the other loops that build a new
        // Window per size. `w.size` must change along with the screen, or Inside would measure
        // against the old window.
        screen.width = sz.w;
        screen.height = sz.h;
        w.size = sz;
        w.s.f.ts().Step(2);
        Rect bar = w.Bar();
        // At 1280x720 the bar may be at most 216 pixels high, and at 800x800 at most 240.
        EXPECT_LE(bar.height, 0.3f * float(sz.h)) << "the bar stays a strip along the bottom";
        w.ExpectButtonsReachable("playing");
        EXPECT_TRUE(w.s.f.gc().isPlaying);
    }
}

// The exchange's pair stands on the map, left and right of the middle: a window taller than a
// phone keeps a phone's width of view, so both stay whole in sight.
TEST(WindowLayout, TheExchangePairStaysInSightOnTallWindows) {
    for (Size sz : {Size{300, 900}, Size{360, 800}, Size{450, 800}, Size{1280, 720}}) {
        SCOPED_TRACE(Name(sz));
        Window w(sz);
        // The player is given a monster before the exchange is loaded; both sides of the offer
        // must exist for the checks below.
        w.s.ui->monsterView->RewardMonster(w.s.f.gc().allMonster.front());
        w.s.f.gc().LoadExchangeMap();
        w.s.ui->ShowScreen(ScreenX::SExchange);
        w.s.f.ts().StepSeconds(3.f);
        engine::Camera* cam = engine::Camera::Main(w.s.f.scene());
        ASSERT_NE(cam, nullptr);
        for (MonsterInfo* m : {w.s.f.gc().exchangeOffer.yours, w.s.f.gc().exchangeOffer.offered}) {
            ASSERT_NE(m, nullptr);
            auto* mesh = m->node()->GetComponentInChildren<engine::MeshRenderer>();
            ASSERT_NE(mesh, nullptr);
            engine::Bounds b = mesh->worldBounds();
            for (float side : {-1.f, 1.f}) {
                // The edge is taken along the camera's right, at the larger of the two horizontal
                // half sizes, so the facing of the monster does not matter. Half sizes of 0.4 and
                // 0.7 put the two points 0.7 left and right of the centre.
                engine::Vec3 edge = b.center + cam->node()->right() * (side * std::max(b.extents.x, b.extents.z));
                engine::Vec3 p = cam->WorldToScreenPoint(edge, engine::Vec2(float(sz.w), float(sz.h)));
                // A point behind the camera can still project to an x inside the window, so the
                // depth is checked first.
                EXPECT_GT(p.z, 0.f);
                EXPECT_GE(p.x, 0.f) << m->monsterName;
                EXPECT_LE(p.x, float(sz.w)) << m->monsterName;
            }
        }
    }
}

// The badge of the buff taken sits under the skip button and follows it through resizes; the
// bar's last slot can still be scrolled whole into view.
TEST(WindowLayout, TheBuffBadgeAndTheBarsLastSlotFollowAResize) {
    Window w(Size{450, 800});
    w.s.home->BtnPlay();
    w.s.f.ts().StepSeconds(1.5f);
    ASSERT_NE(w.s.hud->buff1, nullptr);
    // The card that is tapped lives on as the badge, so this pointer is used after the choice;
    // IsAlive below confirms it was not destroyed.
    Buff* badge = w.s.hud->buff1;
    w.s.Tap(badge->button);
    w.s.f.ts().StepSeconds(1.f);
    ASSERT_TRUE(w.s.f.gc().isPlaying);
    ASSERT_TRUE(badge->IsAlive());
    auto& screen = engine::Screen::Of(w.s.f.scene());
    MonsterView* bar = w.s.ui->monsterView;
    // The scroll view sits two levels above the content, with the viewport between them. Another
    // node put in between breaks this lookup.
    auto* list = bar->contentListPlayerMonster->node()->parent()->parent()->GetComponent<engine::ui::ScrollRect>();
    ASSERT_NE(list, nullptr);
    for (Size sz : {Size{600, 600}, Size{450, 450}, Size{1280, 720}, Size{360, 800}, Size{450, 800}}) {
        SCOPED_TRACE(Name(sz));
        screen.width = sz.w;
        screen.height = sz.h;
        w.size = sz;
        w.s.f.ts().Step(2);
        Rect b = RectOf(badge->thisRectTransform), skip = RectOf(w.s.hud->btnSkip);
        EXPECT_TRUE(b.width > 0.f && Inside(b, sz)) << "the badge left the window";
        EXPECT_NEAR(b.center().x, RectOf(w.s.hud->showBuffPos).center().x, 1.f);
        EXPECT_NEAR(b.center().y, RectOf(w.s.hud->showBuffPos).center().y, 1.f);
        // With y pointing up, b.y + b.height is the badge's top edge, which may reach the skip
        // button's bottom edge but not pass it.
        EXPECT_LT(b.y + b.height, skip.y + 0.5f) << "under skip";
        EXPECT_FALSE(b.Overlaps(w.Bar()));

        // A horizontal position of 1 is the right end of the list, and 0 its start.
        list->SetNormalizedPosition(engine::Vec2(1.f, 0.f));
        w.s.f.ts().Step(2);
        Rect view = RectOf(list->viewport), last(0, 0, 0, 0);
        // The last slot is found by position, as the one furthest right, not by its place in the
        // vector.
        for (BtnChoseMonster* slot : bar->allBallButton)
            if (Rect r = RectOf(slot); r.x > last.x) last = r;
        EXPECT_LE(last.x + last.width, view.x + view.width + 0.5f) << "the last slot is cut off";
        EXPECT_TRUE(Inside(last, sz));
        // Back to the start, so the next size does not begin with the list scrolled to its end.
        list->SetNormalizedPosition(engine::Vec2(0.f, 0.f));
    }
}

// On a super-boss stretch the level strip shows its extra marker; the badge of the buff taken
// keeps clear of it on every window.
TEST(WindowLayout, TheBuffBadgeClearsTheSuperBossMarker) {
    int level = 0;
    {
        // The probe's scope closes before the loop builds its own windows, so two games never run
        // at once.
        Window probe(Size{450, 800});  // the level script is read through the game
        // This finds the first level of kind 0 with a kind 2 level two or three ahead. If level 8
        // were the first of kind 2 and those before it were of kind 0, level 5 would be chosen,
        // since 5 + 3 is 8.
        for (int L = 1; L < 100 && !level; ++L)
            if (SHome::LevelKind(L) == 0 && (SHome::LevelKind(L + 2) == 2 || SHome::LevelKind(L + 3) == 2)) level = L;
    }
    ASSERT_GT(level, 0);
    for (Size sz : {Size{450, 800}, Size{1280, 720}, Size{360, 800}}) {
        SCOPED_TRACE(Name(sz));
        Window w(sz, level);
        // Window saves the level number when the fixture is already built, so the level is loaded
        // again and home shown anew before play.
        w.s.f.gc().LoadLevel();
        w.s.ui->ShowScreen(ScreenX::SHome);
        w.s.f.ts().StepSeconds(1.f);
        w.s.home->BtnPlay();
        w.s.f.ts().StepSeconds(1.5f);
        ASSERT_NE(w.s.hud->buff1, nullptr);
        Buff* badge = w.s.hud->buff1;
        w.s.Tap(badge->button);
        w.s.f.ts().StepSeconds(1.f);
        // A hidden marker would make the overlap check pointless, so the strip must really show it
        // at this level.
        ASSERT_TRUE(w.s.home->lastImgLevel->activeInHierarchy());
        engine::Node* marker = w.s.home->lastImgLevel->Find("Marker");
        ASSERT_NE(marker, nullptr);
        Rect b = RectOf(badge->thisRectTransform), m = RectOf(marker->GetComponent<engine::ui::RectTransform>());
        EXPECT_FALSE(b.Overlaps(m)) << "badge " << b.x << "," << b.y << " " << b.width << "x" << b.height << " marker " << m.x << "," << m.y;
        EXPECT_TRUE(Inside(b, sz));
    }
}

// The back key's toast on home covers none of home's buttons and captions, nor the bar.
TEST(WindowLayout, TheQuitToastOnHomeCoversNothingAPlayerNeeds) {
    for (Size sz : kSizes) {
        SCOPED_TRACE(Name(sz));
        Window w(sz);
        engine::ui::EventSystem::Of(w.s.f.scene()).Key(engine::Key::Back);
        w.s.f.ts().Step();
        ASSERT_TRUE(w.s.toast->isShowing());
        Rect toast = RectOf(w.s.toast);
        EXPECT_TRUE(Inside(toast, sz));
        EXPECT_FALSE(toast.Overlaps(w.Bar()));
        // Hidden or empty captions have nothing to cover, so they are left out.
        for (auto* t : w.s.home->node()->GetComponentsInChildren<engine::ui::Text>())
            if (t->node()->activeInHierarchy() && !t->text.empty()) { EXPECT_FALSE(toast.Overlaps(RectOf(t))) << "over \"" << t->text << "\""; }
        for (auto* b : w.s.home->node()->GetComponentsInChildren<engine::ui::Button>())
            if (b->node()->activeInHierarchy()) { EXPECT_FALSE(toast.Overlaps(RectOf(b))) << "over " << b->node()->name(); }
    }
}

// The banner that says progress cannot be saved leaves the HUD's corner buttons (back, skip) in
// sight, whatever the window and whatever it says.
TEST(WindowLayout, TheUnsavedProgressBannerLeavesTheCornerButtonsInSight) {
    for (Size sz : kSizes) {
        SCOPED_TRACE(Name(sz));
        Window w(sz);
        auto* warning = SaveWarning::Create(w.s.f.scene(), w.s.ui->node());
        w.s.home->BtnPlay();
        w.s.f.ts().StepSeconds(1.5f);
        ASSERT_EQ(w.s.ui->currentScreen, ScreenX::SIngame);
        // The skip button is switched on by hand so that it is measured as a visible button during
        // the buff choice too.
        w.s.hud->btnSkip->node()->SetActive(true);
        // Each fault can change the banner's text and so its size, which is why the rectangle is
        // read again for each one.
        for (auto fault : {engine::storage::Fault::DiskFull, engine::storage::Fault::IoError, engine::storage::Fault::ReadOnly, engine::storage::Fault::Locked,
                           engine::storage::Fault::Other}) {
            engine::storage::ReportFailure(engine::storage::Writer::Preferences, fault, "cannot write", "test");
            w.s.f.ts().Step(2);
            ASSERT_TRUE(warning->background->node()->activeInHierarchy());
            Rect banner = RectOf(warning->background);
            EXPECT_TRUE(Inside(banner, sz));
            EXPECT_FALSE(banner.Overlaps(RectOf(w.s.hud->btnBack))) << warning->text->text;
            EXPECT_FALSE(banner.Overlaps(RectOf(w.s.hud->btnSkip))) << warning->text->text;
        }
        // The reported failure is kept by the storage module, not by the Window, so it would carry
        // over into the next size and later tests.
        engine::storage::ResetForTest();
    }
}
