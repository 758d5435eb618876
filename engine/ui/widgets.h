#pragma once
// Interactive UI widgets: buttons, sliders, scroll lists with occlusion, and a single-line
// text input. Text and Image live in graphics.h.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"

namespace engine::ui {

// A widget's event (a press, a new value): the engine's signal, so a screen can hold a scoped
// connection to it or add a listener for the widget's whole life.
template <typename... A> using Event = engine::Signal<A...>;

// Shared behaviour of pressable widgets: the interactable flag and the colour tint of the
// target graphic for the normal, pressed and disabled looks.
class Selectable : public Component, public IInteractable, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr;  // none: the Graphic on the same node
    Color normalColor{1.f, 1.f, 1.f, 1.f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void SetInteractable(bool on) { interactable = on; RefreshLook(); }
    // Interactable, enabled, active and not inside a non-interactable CanvasGroup.
    bool IsInteractable() const override;
    bool isPressed() const { return pressed_; }
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void Awake() override { RefreshLook(); }
    void LateUpdate() override { RefreshLook(); }
    void RefreshLook();

protected:
    bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;
    void OnPointerClick(PointerEventData&) override;
};

class Slider : public Selectable, public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    float minValue = 0.f;
    float maxValue = 1.f;
    float value = 0.f;
    bool wholeNumbers = false;
    Direction direction = Direction::LeftToRight;
    RectTransform* fillRect = nullptr;    // stretched from the start to the value
    RectTransform* handleRect = nullptr;  // placed at the value
    Event<float> onValueChanged;

    // Clamps (and rounds for whole numbers), updates fill and handle, notifies on change.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void Awake() override { Selectable::Awake(); UpdateVisuals(); }
    void UpdateVisuals();

private:
    void SetFromPointer(Vec2 screen);
    float Clean(float v) const;
};

// A list that scrolls its content inside a viewport by dragging or by the mouse wheel, clamped
// at the ends, with inertia after a drag. Put a RectMask2D on the viewport to clip the entries.
// Turning the wheel down (or to the right) brings the later entries into view; a list that
// scrolls on one axis only takes either wheel direction for that axis.
class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler, public IScrollHandler {
public:
    RectTransform* content = nullptr;
    RectTransform* viewport = nullptr;  // none: this element
    bool horizontal = true;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;    // velocity kept after one second
    float scrollSensitivity = 90.f;     // viewport units per wheel notch
    Event<Vec2> onValueChanged;

    Vec2 velocity() const { return velocity_; }
    void StopMovement() { velocity_ = Vec2(0.f); }
    bool dragging() const { return dragging_; }
    // 0..1 per axis: 0 is the left / bottom end.
    Vec2 normalizedPosition() const;
    void SetNormalizedPosition(Vec2 p);
    // Moves the content back inside the viewport when it is out of range.
    void Clamp();

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void LateUpdate() override;

private:
    RectTransform* View() const;
    Rect ContentInView() const;           // content bounds in the viewport's space
    void MoveContent(Vec2 viewDelta);     // a move in viewport space
    Vec2 ScreenToViewDelta(Vec2 d) const;
    Vec2 velocity_{0.f};
    bool dragging_ = false;
};

// Hides the entries of a scroll list's content that lie outside its viewport (they are not
// drawn nor hit) and shows them again when they scroll back in.
class ScrollRectOcclusion : public Component {
public:
    float margin = 0.f;  // pixels around the viewport that still count as visible
    // Re-reads the scroll list and its entries (after entries were added or removed).
    void Init();
    void Refresh();
    void Start() override { Init(); }
    void LateUpdate() override { Refresh(); }
    int visibleCount() const { return visible_; }

private:
    ScrollRect* scroll_ = nullptr;
    int visible_ = 0;
};

// A single-line text input: a click focuses it; typed text goes in at the caret up to
// characterLimit characters; Enter or a click elsewhere ends the edit (onEndEdit).
class InputField : public Selectable, public IPointerClickHandler, public ITextReceiver {
public:
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;
    int characterLimit = 0;  // characters (code points); 0: no limit
    Color caretColor{0.1f, 0.1f, 0.1f, 1.f};
    float caretBlinkRate = 0.85f;  // blinks per second
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    // What an input method is composing at the caret (shown, not yet part of text()).
    const std::string& composition() const { return composition_; }
    // Replaces the text (cut to the limit); notifies onValueChanged when it changed.
    void SetText(const std::string& t);
    void SetTextWithoutNotify(const std::string& t);
    bool isFocused() const { return focused_; }
    int caretPosition() const { return caret_; }
    void ActivateInputField();
    void DeactivateInputField();

    void OnPointerClick(PointerEventData&) override;
    void OnTextInput(const std::string& utf8) override;
    void OnComposition(const std::string& utf8, int cursor) override;
    void OnKey(engine::Key key) override;
    void OnDeselect() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    void Refresh();
    std::string text_;
    std::string composition_;
    int compositionCursor_ = 0;
    int alignment_ = -1;  // the text's own alignment, kept while a long text is shown by its end
    bool focused_ = false;
    int caret_ = 0;
    float blink_ = 0.f;
    Node* caretNode_ = nullptr;
};

}  // namespace engine::ui
