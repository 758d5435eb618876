// Sliders, scroll lists with occlusion, and the text input, driven by pointer and key events.
#include <gtest/gtest.h>

#include "engine/ui/tweens.h"
#include "tests/engine/ui_support.h"

using namespace engine;
using namespace engine::ui;

namespace {

using UiWidgets = UiScene;

// Drives sliders, scroll lists, input fields, text and tweens the way a running scene would, then
// checks the state they end up in. Pointer, wheel and key input goes in through the scene's
// EventSystem at points given by At, in units from the screen centre, and the tests step the scene
// before reading what the input did. Direct calls such as SetValue are checked without a step.
// ScrollList extends the common fixture with a filled horizontal list, and its tests share the
// geometry set up there.
TEST_F(UiWidgets, SliderFollowsThePointerClampsAndNotifiesOnChange) {
    Slider* sl = CreateSlider(root(), "Volume", Vec2(0.f), Vec2(400.f, 40.f), false);  // track 392 wide (4-unit inset)
    std::vector<float> seen;
    sl->onValueChanged.AddListener([&](float v) { seen.push_back(v); });

    events->PointerDown(At(-196.f + 392.f * 0.75f, 0.f));
    ts.Step();
    EXPECT_NEAR(sl->value, 0.75f, 1e-3f);
    EXPECT_NEAR(sl->fillRect->anchorMax.x, 0.75f, 1e-3f);

    // The track ends at 196 units, so this point is 304 past it and the value clamps to 1. Move
    // and release together add one notification, as the release repeats the same value.
    events->PointerMove(At(500.f, 0.f));  // far past the end
    events->PointerUp(At(500.f, 0.f));
    ts.Step();
    EXPECT_FLOAT_EQ(sl->value, 1.f);
    ASSERT_EQ(seen.size(), 2u);

    sl->SetValue(1.f);  // no change: no notification
    EXPECT_EQ(seen.size(), 2u);

    sl->minValue = 0.f;
    sl->maxValue = 10.f;
    sl->wholeNumbers = true;
    sl->SetValue(-3.f);
    EXPECT_FLOAT_EQ(sl->value, 0.f);
    // 0.76 of the track is 7.6 on a range of 0 to 10. Whole numbers round it to 8, where
    // truncation would give 7.
    events->Click(At(-196.f + 392.f * 0.76f, 0.f));
    ts.Step();
    EXPECT_FLOAT_EQ(sl->value, 8.f);

    sl->SetInteractable(false);
    // This is the left end of the track, which would set 0 if the slider still took input.
    events->Click(At(-196.f, 0.f));
    ts.Step();
    EXPECT_FLOAT_EQ(sl->value, 8.f);
}

// A 400-unit viewport over ten 120-unit slots spaced 135 apart. Slot i covers 15 + 135i to 135 +
// 135i from the content's left edge, so at rest slots 0 and 1 show whole, slot 2 (285 to 405)
// sticks out by 5 units and slot 3 starts at 420, out of view.
class ScrollList : public UiScene {
protected:
    ScrollRect* list = nullptr;
    ScrollRectOcclusion* occlusion = nullptr;
    std::vector<Button*> entries;
    std::vector<int> clicks = std::vector<int>(10, 0);
    void SetUp() override {
        // The base set-up comes first because it creates the canvas that root() returns.
        UiScene::SetUp();
        list = CreateScrollList(root(), "Bar", Vec2(0.f), Vec2(400.f, 150.f), true);
        // 1365 units of content leave 1365 - 400 = 965 units of scrolling.
        list->content->sizeDelta = Vec2(10.f * 135.f + 15.f, 0.f);
        for (int i = 0; i < 10; ++i) {
            Button* b = CreateButton(list->content->node(), "Slot" + std::to_string(i), std::to_string(i), Vec2(0.f), Vec2(120.f, 120.f));
            auto* rt = b->node()->GetComponent<RectTransform>();
            rt->SetAnchor(Vec2(0.f, 0.5f));
            rt->anchoredPosition = Vec2(float(i) * 135.f + 75.f, 0.f);
            b->onClick.AddListener([this, i] { ++clicks[size_t(i)]; });
            entries.push_back(b);
        }
        occlusion = list->node()->AddComponent<ScrollRectOcclusion>();
        // One step here, so the culled flags are up to date when a test first reads them.
        ts.Step();
    }
    bool Culled(int i) { return entries[size_t(i)]->node()->GetComponent<RectTransform>()->culled; }
};

TEST_F(ScrollList, DraggingScrollsWithoutClickingAndStopsAtTheEnds) {
    EXPECT_FALSE(Culled(0));
    EXPECT_TRUE(Culled(9));
    EXPECT_EQ(occlusion->visibleCount(), 3);

    // Drag left by 300 units starting on slot 1: the list follows the pointer, the slot is not clicked.
    list->inertia = false;
    // The press is 210 units into the content, the centre of slot 1, and the release lies beyond
    // the list's left edge. With inertia off the content moves by the drag and no further.
    events->Drag(At(-200.f + 210.f, 0.f), At(-200.f + 210.f - 300.f, 0.f), 6);
    ts.Step();
    EXPECT_EQ(clicks[1], 0);
    EXPECT_NEAR(list->content->anchoredPosition.x, -300.f, 1.f);

    // With inertia the list glides on after a release, slows down and stops at the far end.
    list->inertia = true;
    events->Drag(At(0.f, 0.f), At(-100.f, 0.f), 4);
    ts.Step();
    float released = list->content->anchoredPosition.x;
    // The drag alone would reach -400; being past it after one step shows that the glide has
    // begun.
    EXPECT_LT(released, -400.f);
    ts.StepSeconds(0.5f);
    EXPECT_LT(list->content->anchoredPosition.x, released);
    events->Drag(At(0.f, 0.f), At(-2000.f, 0.f), 10);
    ts.StepSeconds(1.f);
    EXPECT_NEAR(list->content->anchoredPosition.x, -(1365.f - 400.f), 0.5f);
    EXPECT_NEAR(list->normalizedPosition().x, 1.f, 1e-3f);
    EXPECT_TRUE(Culled(0));
    EXPECT_FALSE(Culled(9));

    // Culled entries are neither drawn nor hit; visible ones still click.
    Vec2 slot9 = entries[9]->node()->GetComponent<RectTransform>()->ScreenRect().center();
    events->Click(slot9);
    ts.Step();
    EXPECT_EQ(clicks[9], 1);
}

TEST_F(ScrollList, TheWheelOverTheListScrollsItEitherWayAndStopsAtTheEnds) {
    Vec2 overSlot1 = entries[1]->node()->GetComponent<RectTransform>()->ScreenRect().center();
    // Down (or to the right) brings the later slots in; over a slot it still reaches the list.
    events->Wheel(overSlot1, Vec2(0.f, -1.f));
    ts.Step();
    // Scrolling right moves the content to negative x, so the sign is flipped to get the distance
    // of one wheel unit, which the later checks use as their measure.
    float one = -list->content->anchoredPosition.x;
    EXPECT_NEAR(one, list->scrollSensitivity, 0.5f);
    EXPECT_EQ(clicks[1], 0);
    events->Wheel(At(0.f, 0.f), Vec2(2.f, 0.f));
    ts.Step();
    EXPECT_NEAR(-list->content->anchoredPosition.x, 3.f * one, 0.5f);
    events->Wheel(At(0.f, 0.f), Vec2(0.f, 1.f));
    ts.Step();
    EXPECT_NEAR(-list->content->anchoredPosition.x, 2.f * one, 0.5f);
    // 100 wheel units are far more than the list can travel, so this tests the stop at the end;
    // the opposite turn below tests the start.
    events->Wheel(At(0.f, 0.f), Vec2(0.f, -100.f));
    ts.Step();
    EXPECT_NEAR(list->normalizedPosition().x, 1.f, 1e-3f);
    EXPECT_FALSE(Culled(9));
    events->Wheel(At(0.f, 0.f), Vec2(0.f, 100.f));
    ts.Step();
    EXPECT_NEAR(list->content->anchoredPosition.x, 0.f, 0.5f);

    // Away from the list the wheel scrolls nothing.
    events->Wheel(At(0.f, 400.f), Vec2(0.f, -1.f));
    ts.Step();
    EXPECT_NEAR(list->content->anchoredPosition.x, 0.f, 0.5f);
}

TEST_F(UiWidgets, TheWheelScrollsAVerticalListDownwardAndOnlyTheListUnderTheMouse) {
    ScrollRect* left = CreateScrollList(root(), "Left", Vec2(-200.f, 0.f), Vec2(300.f, 400.f), false);
    ScrollRect* right = CreateScrollList(root(), "Right", Vec2(200.f, 0.f), Vec2(300.f, 400.f), false);
    // 1000 units of content in a 400-unit viewport leave 600 to scroll. The lists span -350 to -50
    // and 50 to 350, so a point at x = -200 is over the left one alone.
    left->content->sizeDelta.y = right->content->sizeDelta.y = 1000.f;
    ts.Step();
    events->Wheel(At(-200.f, 0.f), Vec2(0.f, -2.f));
    ts.Step();
    EXPECT_NEAR(left->content->anchoredPosition.y, 2.f * left->scrollSensitivity, 0.5f) << "the content moves up";
    EXPECT_NEAR(right->content->anchoredPosition.y, 0.f, 0.5f);
    events->Wheel(At(-200.f, 0.f), Vec2(0.f, 10.f));
    ts.Step();
    EXPECT_NEAR(left->content->anchoredPosition.y, 0.f, 0.5f) << "stops at the top";
}

TEST_F(ScrollList, EntriesOutsideTheViewportAreClippedFromHits) {
    // Slot 2 sits partly outside the 400-unit viewport: its outside part takes no clicks.
    Rect r2 = entries[2]->node()->GetComponent<RectTransform>()->ScreenRect();
    // Makes sure the first click point is inside the slot's own rectangle; otherwise a missed
    // click would say nothing about clipping. The slot reaches 205 units and the viewport 200, so
    // 203 must miss and 195 must hit.
    ASSERT_GT(r2.x + r2.width, At(200.f, 0.f).x + 3.f);
    events->Click(Vec2(At(200.f, 0.f).x + 3.f, r2.center().y));
    ts.Step();
    EXPECT_EQ(clicks[2], 0);
    events->Click(Vec2(At(200.f, 0.f).x - 5.f, r2.center().y));
    ts.Step();
    EXPECT_EQ(clicks[2], 1);
}

TEST_F(UiWidgets, InputFieldTypesUpToTheLimitEditsAndEndsOnEnter) {
    InputField* f = CreateInputField(root(), "Name", Vec2(0.f, 200.f), Vec2(400.f, 80.f), "Your name");
    f->characterLimit = 8;
    std::vector<std::string> ended;
    f->onEndEdit.AddListener([&](std::string t) { ended.push_back(t); });
    ts.Step();
    EXPECT_TRUE(f->placeholder->node()->activeSelf());

    events->Type("ignored");  // not focused yet
    events->Click(At(0.f, 200.f));
    events->Type("Héllo wörld");
    ts.Step();
    EXPECT_TRUE(f->isFocused());
    // The limit counts characters, not bytes: these 8 characters take 10 bytes in UTF-8.
    EXPECT_EQ(f->text(), "Héllo wö");
    EXPECT_EQ(f->textComponent->text, "Héllo wö");
    EXPECT_FALSE(f->placeholder->node()->activeSelf());

    events->Key(Key::Backspace);  // removes the whole ö
    events->Key(Key::Home);
    // Backspace left 7 characters, so there is room for exactly one more and the dropped control
    // characters must not use it up. The literal is split because A is a hex digit and would join
    // the \x01 escape.
    events->Type("\t\x01" "A");    // control characters are dropped
    ts.Step();
    EXPECT_EQ(f->text(), "AHéllo w");
    EXPECT_EQ(f->caretPosition(), 1);

    events->Key(Key::Enter);
    ts.Step();
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"AHéllo w"}));

    // A click elsewhere also ends an edit.
    events->Click(At(0.f, 200.f));
    events->Click(At(0.f, -400.f));
    ts.Step();
    EXPECT_FALSE(f->isFocused());
    // Ending the second edit notifies again even though the text did not change.
    EXPECT_EQ(ended.size(), 2u);
}

TEST_F(UiWidgets, InputFieldShowsAComposedTextAtTheCaretUntilItIsTyped) {
    InputField* f = CreateInputField(root(), "Name", Vec2(0.f, 200.f), Vec2(400.f, 80.f), "Your name");
    Vec2 areaMin(-1.f), areaSize(0.f);
    events->onTextInputArea = [&](Vec2 m, Vec2 sz) { areaMin = m, areaSize = sz; };
    events->Click(At(0.f, 200.f));
    ts.Step();
    EXPECT_EQ(areaMin, At(-200.f, 160.f)) << "the input method is told where the field is";
    EXPECT_EQ(areaSize, Vec2(400.f, 80.f));
    events->Type("ab");
    // Puts the caret between a and b, so the composed text has to show up in the middle rather
    // than at the end.
    events->Key(Key::Left);
    events->Compose("xy", 1);
    ts.Step();
    EXPECT_EQ(f->text(), "ab") << "composing types nothing yet";
    EXPECT_EQ(f->composition(), "xy");
    EXPECT_EQ(f->textComponent->text, "axyb");
    EXPECT_EQ(f->caretPosition(), 1);
    events->Type("Z");  // the input method types what it composed
    ts.Step();
    EXPECT_EQ(f->text(), "aZb");
    EXPECT_EQ(f->composition(), "");
    EXPECT_EQ(f->textComponent->text, "aZb");
    events->Compose("q", 1);
    events->Key(Key::Enter);  // leaving drops an unfinished composition
    ts.Step();
    EXPECT_EQ(f->textComponent->text, "aZb");
}

TEST_F(UiWidgets, AnEllipsisTextIsCutToItsBoxAndAShortOneIsLeftWhole) {
    Text* t = CreateText(root(), "Name", "", Vec2(0.f), Vec2(200.f, 40.f), 28.f);
    t->wrap = false;
    t->ellipsis = true;
    Rect box = RectTransform::Of(t->node())->rect();
    t->SetText("Short");
    EXPECT_EQ(t->Layout(box, 1.f).glyphs.size(), 5u);
    // Far wider than the 200-unit box, so the cut must leave some glyphs but fewer than 20. With
    // wrapping off the text cannot escape onto more lines.
    t->SetText(std::string(200, 'W') + " Zoë");
    TextLayout l = t->Layout(box, 1.f);
    EXPECT_LE(l.size.x, box.width + 0.5f);
    ASSERT_GT(l.glyphs.size(), 2u);
    EXPECT_LT(l.glyphs.size(), 20u);
    t->ellipsis = false;
    EXPECT_GT(t->Layout(box, 1.f).size.x, box.width * 4.f) << "without the cut it spills";
}

TEST_F(UiWidgets, TweensMoveAnchoredPositionAndFillWithTheDefaultEase) {
    Image* img = CreateImage(root(), "Img", Vec2(0.f), Vec2(100.f));
    img->type = Image::Type::Filled;
    img->fillAmount = 0.f;
    auto* rt = img->node()->GetComponent<RectTransform>();
    TweenAnchorPosY(rt, -150.f, 0.5f);
    TweenFill(img, 1.f, 0.5f);
    TweenColor(img, Color(1, 0, 0, 1), 0.5f);
    ts.StepSeconds(0.25f);
    // Out-quad at half time gives 1 - 0.5 * 0.5 = 0.75, about -112.5 here, while a linear tween
    // would be at -75.
    EXPECT_LT(rt->anchoredPosition.y, -150.f * 0.5f);  // out-quad is past halfway at half time
    // 0.6 seconds in total runs past the 0.5-second duration, so the values must rest exactly on
    // their targets.
    ts.StepSeconds(0.35f);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.y, -150.f);
    EXPECT_FLOAT_EQ(img->fillAmount, 1.f);
    EXPECT_EQ(img->color, Color(1, 0, 0, 1));
}

}  // namespace
