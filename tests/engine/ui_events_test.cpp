// Hit-testing and routing of pointer events, driven through the event system.
#include <functional>

#include <gtest/gtest.h>

#include "engine/ui/tweens.h"
#include "tests/engine/ui_support.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A full-screen transparent field that records what reaches it (like the touch field).
class Recorder : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
public:
    // The counts show which events arrived, and the sum of the deltas shows how far the drags
    // moved in all.
    int downs = 0, ups = 0, drags = 0;
    Vec2 dragged{0.f};
    void OnPointerDown(PointerEventData&) override { ++downs; }
    void OnPointerUp(PointerEventData&) override { ++ups; }
    void OnDrag(PointerEventData& e) override { ++drags; dragged += e.delta; }
};

class UiEvents : public UiScene {
protected:
    Button* MakeButton(const char* name, Vec2 pos, int* clicks) {
        Button* b = CreateButton(root(), name, name, pos, Vec2(200.f, 100.f));
        // The lambda copies the pointer, so the caller's counter has to outlive the button.
        b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }
};

TEST_F(UiEvents, TopMostButtonWinsAndNonInteractableOnesLetThePointerThrough) {
    int below = 0, above = 0;
    MakeButton("Below", Vec2(0.f), &below);
    // Below spans x -100..100 and Above -50..150. A click at 60 is over both and goes to the one
    // created later, while -90 is over Below alone.
    Button* top = MakeButton("Above", Vec2(50.f, 0.f), &above);  // overlaps the right part of Below

    events->Click(At(60.f, 0.f));
    ts.Step();
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);

    top->SetInteractable(false);
    events->Click(At(60.f, 0.f));
    ts.Step();
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 1);  // passed through the disabled button

    events->Click(At(-90.f, 0.f));  // only Below is here
    ts.Step();
    EXPECT_EQ(below, 2);

    events->Click(At(300.f, 300.f));  // nothing here
    ts.Step();
    // Above has 1 click and Below 2, so a total of 3 means that the click on empty space reached
    // neither.
    EXPECT_EQ(above + below, 3);
}

TEST_F(UiEvents, DisabledButtonLooksDisabledAndPressedLooksPressed) {
    int clicks = 0;
    Button* b = MakeButton("B", Vec2(0.f), &clicks);
    auto* img = b->node()->GetComponent<Image>();
    EXPECT_EQ(img->tint, b->normalColor);
    // Press and release are sent in separate frames so that the pressed tint can be seen between
    // them.
    events->PointerDown(At(0.f, 0.f));
    ts.Step();
    EXPECT_EQ(img->tint, b->pressedColor);
    events->PointerUp(At(0.f, 0.f));
    ts.Step();
    EXPECT_EQ(img->tint, b->normalColor);
    b->interactable = false;  // a plain field write is picked up too
    ts.Step();
    EXPECT_EQ(img->tint, b->disabledColor);
}

TEST_F(UiEvents, PanelsBlockWhatLiesBelowUnlessTheyAreNotRaycastTargets) {
    int clicks = 0;
    MakeButton("B", Vec2(0.f), &clicks);
    // Created after the button and larger than it, the panel lies on top. It has no handler of its
    // own, yet it still stops the click.
    Image* panel = CreateImage(root(), "Popup", Vec2(0.f), Vec2(400.f, 400.f), Color(0, 0, 0, 0.5f));
    events->Click(At(0.f, 0.f));
    ts.Step();
    EXPECT_EQ(clicks, 0);

    panel->raycastTarget = false;
    events->Click(At(0.f, 0.f));
    ts.Step();
    EXPECT_EQ(clicks, 1);

    panel->raycastTarget = true;
    // raycastTarget is back on, so only the node being inactive can let this click through.
    panel->node()->SetActive(false);
    events->Click(At(0.f, 0.f));
    ts.Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiEvents, ClickNeedsTheReleaseOnTheSameButtonAndChildrenBubbleToIt) {
    int clicks = 0;
    Button* b = MakeButton("B", Vec2(0.f), &clicks);
    // The label child takes raycasts but has no handler: its hits go to the button.
    b->node()->Find("Text")->GetComponent<Text>()->raycastTarget = true;
    events->Click(At(0.f, 0.f));
    ts.Step();
    EXPECT_EQ(clicks, 1);

    events->PointerDown(At(0.f, 0.f));
    // The button ends at x = 100. The press began on it, but a release at 300 is not a click.
    events->PointerUp(At(300.f, 0.f));  // released off the button
    ts.Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEvents, TransparentFullScreenPanelReceivesDragsAndHigherCanvasesWin) {
    // Zero alpha makes the field invisible but not untouchable: hit-testing goes by raycastTarget
    // and the rectangle, not by the colour.
    Image* field = CreateImage(root(), "TouchField", Vec2(0.f), Vec2(0.f), Color(1, 1, 1, 0));
    field->node()->GetComponent<RectTransform>()->Stretch();
    auto* rec = field->node()->AddComponent<Recorder>();

    events->Drag(At(0.f, 0.f), At(100.f, -40.f), 5);
    ts.Step();
    EXPECT_EQ(rec->downs, 1);
    EXPECT_EQ(rec->ups, 1);
    EXPECT_GE(rec->drags, 4);
    EXPECT_NEAR(rec->dragged.x, 100.f, 30.f);  // the part before the drag threshold is not a drag

    // A popup canvas with a higher sorting order covers the field.
    Canvas* popup = CreateCanvas(s, "PopupCanvas");
    // The order decides between canvases. The recorder's count of downs stays at 1, so the click
    // goes to the popup's button alone and is not shared with the field.
    popup->sortingOrder = 10;
    int clicks = 0;
    CreateButton(popup->node(), "Ok", "OK", Vec2(0.f), Vec2(200.f, 100.f))->onClick.AddListener([&] { ++clicks; });
    events->Click(At(0.f, 0.f));
    ts.Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rec->downs, 1);
}

TEST_F(UiEvents, PolledPointerStateTracksMouseAndTouches) {
    events->PointerDown(Vec2(10.f, 20.f), 0);
    events->PointerDown(Vec2(30.f, 40.f), 1);
    events->PointerMove(Vec2(15.f, 25.f), 0);
    ts.Step();
    EXPECT_EQ(events->touchCount(), 2);
    EXPECT_EQ(events->GetTouch(0), Vec2(15.f, 25.f));
    events->PointerUp(Vec2(15.f, 25.f), 0);
    // Without a pointer id the move belongs to the mouse, so it changes mousePosition and leaves
    // the remaining touch where it was.
    events->PointerMove(Vec2(5.f, 6.f));
    ts.Step();
    EXPECT_EQ(events->touchCount(), 1);
    // GetTouch takes a position in the list of current touches, not a pointer id. Once touch 0 has
    // lifted, index 0 is the touch with id 1.
    EXPECT_EQ(events->GetTouch(0), Vec2(30.f, 40.f));
    EXPECT_EQ(events->mousePosition(), Vec2(5.f, 6.f));
}

TEST_F(UiEvents, BackKeyRunsTheBackHandler) {
    int backs = 0;
    events->SetBackHandler([&] { ++backs; });
    events->Key(Key::Back);
    ts.Step();
    EXPECT_EQ(backs, 1);
}

TEST_F(UiEvents, DestroyedButtonDuringPressIsSafe) {
    int clicks = 0;
    Button* b = MakeButton("B", Vec2(0.f), &clicks);
    events->PointerDown(At(0.f, 0.f));
    ts.Step();
    // The button goes away between press and release, while the event system may still remember it
    // as pressed. The Step after this lets the removal take effect before the release arrives,
    // which must then find no button to click.
    s.Destroy(b->node());
    ts.Step();
    events->PointerUp(At(0.f, 0.f));
    ts.Step();
    EXPECT_EQ(clicks, 0);
}

}  // namespace

// A view that slides in over a button on another canvas. While it moves nothing is pressed;
// once it stands, a tap made meanwhile happens on what the finger was on: the sliding button
// where it came to rest (once, however many taps), never what the view has come to cover,
// never a view that slid away. A press held from before goes on; back waits like a tap.
class SlidingView : public UiEvents {
protected:
    void SetUp() override {
        UiEvents::SetUp();
        MakeButton("Below", Vec2(0.f), &below);
        MakeButton("Aside", Vec2(0.f, -300.f), &aside);
        Canvas* top = CreateCanvas(s, "ScreenCanvas");
        top->sortingOrder = 10;
        view = CreateRect(top->node(), "View");
        view->Stretch();
        Button* b = CreateButton(view->node(), "Sliding", "Go", Vec2(-500.f, 0.f), Vec2(200.f, 100.f));
        b->onClick.AddListener([this] { ++sliding; });
        rt = b->node()->GetComponent<RectTransform>();
        events->HoldPointerDuringSlides(view->node());
        events->SetBackHandler([this] { ++backs; });
    }
    // Slides the button over Below; `during` runs on every frame of the slide.
    void Slide(const std::function<void()>& during) {
        TweenAnchorPos(rt, Vec2(0.f), 0.5f);
        ts.Step();
        ASSERT_TRUE(events->Sliding());
        for (int i = 0; i < 40 && events->Sliding(); ++i) {
            during();
            ts.Step();
            EXPECT_EQ(below + aside + sliding + backs, 0) << "nothing is pressed while the view moves, frame " << i;
        }
        ASSERT_FALSE(events->Sliding());
        ts.Step(2);
    }
    int below = 0, aside = 0, sliding = 0, backs = 0;
    RectTransform* view = nullptr;
    RectTransform* rt = nullptr;
};

TEST_F(SlidingView, TapsOnTheMovingButtonPressItOnceWhereItStands) {
    Slide([&] { events->Click(rt->ScreenRect().center()); });
    EXPECT_EQ(sliding, 1);
    EXPECT_EQ(below, 0);
    events->Click(At(0.f, 0.f));
    ts.Step();
    EXPECT_EQ(sliding, 2) << "standing, it takes a tap at once";
}

TEST_F(SlidingView, ATapOnWhatTheViewCameToCoverDoesNothing) {
    Slide([&] {
        if (events->Raycast(At(0.f, 0.f)) && events->Raycast(At(0.f, 0.f))->name() == "Below") events->Click(At(0.f, 0.f));
    });
    EXPECT_EQ(below, 0);
    EXPECT_EQ(sliding, 0);
}

TEST_F(SlidingView, ATapBesideThePathAndBackHappenOnceItStands) {
    bool tapped = false;
    Slide([&] {
        if (!tapped) events->Click(At(0.f, -300.f));
        tapped = true;
        events->Key(Key::Back);
    });
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(backs, 1) << "several backs during one slide go back once";
}

TEST_F(SlidingView, AFingerHeldAcrossTheEndPressesWhenLifted) {
    int held = 0;
    MakeButton("Held", Vec2(0.f, 400.f), &held);
    events->PointerDown(At(0.f, 400.f), 3);  // a finger down before the slide
    ts.Step();
    bool pressed = false;
    Vec2 onButton;
    Slide([&] {
        if (pressed) return;
        onButton = rt->ScreenRect().center();
        events->PointerDown(onButton, 1);  // a second finger on the moving button, kept down
        pressed = true;
    });
    events->PointerUp(At(0.f, 400.f), 3);
    events->PointerUp(onButton, 1);  // lifted where the button was, after it stood
    ts.Step();
    EXPECT_EQ(held, 1) << "a press from before the slide completes";
    EXPECT_EQ(sliding, 1) << "the press followed the button it was made on";
    EXPECT_EQ(below, 0);
}

TEST_F(SlidingView, AViewThatSlidesAwayTakesNoTapAndTimersHoldNothing) {
    rt->anchoredPosition = Vec2(0.f);
    TweenAnchorPos(rt, Vec2(0.f, 600.f), 0.5f)->OnComplete([&] { view->node()->SetActive(false); });
    ts.Step();
    ASSERT_TRUE(events->Sliding());
    events->Click(rt->ScreenRect().center());
    ts.StepSeconds(0.7f);
    EXPECT_FALSE(view->node()->activeSelf());
    EXPECT_EQ(sliding + below, 0);

    // A timer longer than a slide, and a hidden view's slide, hold nothing.
    view->node()->SetActive(true);
    rt->anchoredPosition = Vec2(-500.f, 0.f);
    TweenAnchorPos(rt, rt->anchoredPosition, events->slideSeconds + 1.f);
    ts.Step();
    EXPECT_FALSE(events->Sliding());
    TweenAnchorPos(rt, Vec2(0.f, 300.f), 0.5f);
    view->node()->SetActive(false);
    ts.Step();
    EXPECT_FALSE(events->Sliding());
    events->Click(At(0.f, 0.f));
    ts.Step();
    EXPECT_EQ(below, 1);
}
