/*
 * Turns pointer, wheel, key and text events into widget state, then pushes that state out to
 * tints, anchors and child nodes. LateUpdate repeats part of this work, so changes made elsewhere,
 * such as a disabled parent group or a resized list, show without a notification. Pointer
 * positions and drags are brought into a RectTransform's own space through the inverse of its
 * LocalToScreen matrix, which keeps the arithmetic independent of canvas scale. Listeners are
 * called once the new state has been stored, so they can read it back from the widget.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/scene.h"

namespace engine::ui {

namespace {
// The third component 1 lets the matrix's translation count, as a point needs.
Vec2 Apply(const glm::mat3& m, Vec2 p) { return Vec2(m * glm::vec3(p, 1.f)); }
// The third component 0 drops the translation: a movement is scaled and rotated but not shifted.
Vec2 ApplyDir(const glm::mat3& m, Vec2 d) { return Vec2(m * glm::vec3(d, 0.f)); }
}  // namespace

// ---- Selectable ----

bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    // The walk starts at the widget's own node, so a CanvasGroup there counts too. A disabled
    // group is passed over and the search goes on to its ancestors.
    for (const Node* n = node(); n; n = n->parent())
        if (auto* g = n->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) return false;
    return true;
}

void Selectable::RefreshLook() {
    Graphic* g = targetGraphic ? targetGraphic : node()->GetComponent<Graphic>();
    if (!g) return;
    // Disabled wins over pressed, so a widget switched off while held changes its look at once,
    // although pressed_ stays set until the release.
    if (!IsInteractable()) g->tint = disabledColor;
    else if (pressed_) g->tint = pressedColor;
    else g->tint = normalColor;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    RefreshLook();
}

// There is no IsInteractable test here, unlike in OnPointerDown: a widget disabled while held must
// still drop pressed_, or it would look pressed when enabled again.
void Selectable::OnPointerUp(PointerEventData&) {
    pressed_ = false;
    RefreshLook();
}

// ---- Button ----

void Button::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) onClick.Invoke();
}

// ---- Slider ----

float Slider::Clean(float v) const {
    // The two limits may be given in reverse order, while std::clamp requires the low bound first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValueWithoutNotify(float v) {
    value = Clean(v);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    float nv = Clean(v);
    // The comparison uses the cleaned value, so a drag past the end, or within the same whole
    // step, redraws but notifies nobody.
    bool changed = nv != value;
    value = nv;
    UpdateVisuals();
    if (changed) onValueChanged.Invoke(value);
}

float Slider::normalizedValue() const {
    // Equal limits would divide by zero. A reversed range needs no special case: from 10 to 0 with
    // value 7.5 this gives -2.5 / -10 = 0.25.
    if (maxValue == minValue) return 0.f;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.f, 1.f);
}

// Fill and handle are placed by anchors alone, as fractions of their parent, so no pixel size is
// needed here. With t = 0.3 in a reversed direction the fill spans 0.7 to 1 and the handle stands
// at 0.7.
void Slider::UpdateVisuals() {
    float t = normalizedValue();
    int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    if (fillRect) {
        fillRect->anchorMin = Vec2(0.f);
        fillRect->anchorMax = Vec2(1.f);
        if (reverse) fillRect->anchorMin[axis] = 1.f - t;
        else fillRect->anchorMax[axis] = t;
    }
    if (handleRect) {
        handleRect->anchorMin = Vec2(0.f);
        handleRect->anchorMax = Vec2(1.f);
        // Both anchors meet on the sliding axis, while on the other axis the handle keeps the full
        // 0 to 1 span set above.
        handleRect->anchorMin[axis] = handleRect->anchorMax[axis] = reverse ? 1.f - t : t;
    }
}

void Slider::SetFromPointer(Vec2 screen) {
    RectTransform* track = nullptr;
    // The track is the parent of the fill, or else of the handle, because the anchors written by
    // UpdateVisuals are fractions of that parent; measuring against another rectangle would put
    // the handle off the pointer.
    if (fillRect && fillRect->node()->parent()) track = fillRect->node()->parent()->GetComponent<RectTransform>();
    if (!track && handleRect && handleRect->node()->parent()) track = handleRect->node()->parent()->GetComponent<RectTransform>();
    if (!track) track = node()->GetComponent<RectTransform>();
    if (!track) return;
    Vec2 local = track->ScreenToLocal(screen);
    Rect r = track->rect();
    int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    float len = axis == 0 ? r.width : r.height;
    if (len <= 0.f) return;
    // Subtracting the rectangle's own start is needed because its origin need not be at zero. With
    // r.x = -100, width 200 and local.x = -50, t is 0.25, or 0.75 when the direction is right to
    // left.
    float t = ((axis == 0 ? local.x - r.x : local.y - r.y)) / len;
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1.f - t;
    SetNormalizedValue(std::clamp(t, 0.f, 1.f));
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    // The value jumps to the pointer on the press itself, before any drag.
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

// ---- ScrollRect ----

RectTransform* ScrollRect::View() const {
    return viewport ? viewport : node()->GetComponent<RectTransform>();
}

// Callers must have checked content. Two opposite corners are mapped and then sorted by min and
// max, so a negative scale still gives a rectangle with positive size.
Rect ScrollRect::ContentInView() const {
    RectTransform* v = View();
    glm::mat3 toView = glm::inverse(v->LocalToScreen()) * content->LocalToScreen();
    Rect r = content->rect();
    Vec2 a = Apply(toView, r.min()), b = Apply(toView, r.max());
    Vec2 mn = glm::min(a, b), mx = glm::max(a, b);
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

void ScrollRect::MoveContent(Vec2 viewDelta) {
    // Dragging, wheel, inertia, clamping and SetNormalizedPosition all move the content through
    // here, so a locked axis is enforced in this one place.
    if (!horizontal) viewDelta.x = 0.f;
    if (!vertical) viewDelta.y = 0.f;
    if (viewDelta == Vec2(0.f)) return;
    // viewport space -> screen -> the content's parent space
    Vec2 screen = ApplyDir(View()->LocalToScreen(), viewDelta);
    // anchoredPosition is measured in the parent's space, which may be scaled differently from the
    // viewport. Without a parent RectTransform, screen units are used as they are.
    Node* parent = content->node()->parent();
    RectTransform* prt = parent ? parent->GetComponent<RectTransform>() : nullptr;
    glm::mat3 parentToScreen = prt ? prt->LocalToScreen() : glm::mat3(1.f);
    content->anchoredPosition += ApplyDir(glm::inverse(parentToScreen), screen);
}

Vec2 ScrollRect::ScreenToViewDelta(Vec2 d) const { return ApplyDir(glm::inverse(View()->LocalToScreen()), d); }

// Raises no event itself; callers that want one invoke onValueChanged afterwards.
void ScrollRect::Clamp() {
    if (!content) return;
    Rect view = View()->rect();
    Rect c = ContentInView();
    Vec2 cmin = c.min(), cmax = c.max();
    // Content smaller than the view stays where its pivot puts it.
    for (int a = 0; a < 2; ++a) {
        float cs = cmax[a] - cmin[a], vs = view.size()[a];
        // The box is widened to exactly the view's size, which leaves it one resting place. With a
        // view 300 high, content 100 high and pivot y 1, cmin drops by 200 and cmax stays, so the
        // content's top settles at the view's top.
        if (cs < vs) {
            float excess = vs - cs;
            cmin[a] -= excess * content->pivot[a];
            cmax[a] += excess * (1.f - content->pivot[a]);
        }
    }
    Vec2 offset(0.f);
    for (int a = 0; a < 2; ++a) {
        // The box is now at least as large as the view, so a gap can open at one end only. A view
        // of 0 to 300 with content from 20 to 620 gives an offset of -20.
        if (cmin[a] > view.min()[a]) offset[a] = view.min()[a] - cmin[a];
        else if (cmax[a] < view.max()[a]) offset[a] = view.max()[a] - cmax[a];
    }
    if (offset != Vec2(0.f)) {
        MoveContent(offset);
        // Only the axis that hit its end loses its speed; the other goes on gliding.
        for (int a = 0; a < 2; ++a)
            if (offset[a] != 0.f) velocity_[a] = 0.f;
    }
}

Vec2 ScrollRect::normalizedPosition() const {
    if (!content) return Vec2(0.f);
    Rect view = View()->rect();
    Rect c = ContentInView();
    Vec2 out(0.f);
    for (int a = 0; a < 2; ++a) {
        // With content 600 and view 300 the range is 300, and a content minimum 150 below the
        // view's gives 0.5. Content that fits has no range and reports 0.
        float range = c.size()[a] - view.size()[a];
        out[a] = range <= 0.f ? 0.f : std::clamp((view.min()[a] - c.min()[a]) / range, 0.f, 1.f);
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
    if (!content) return;
    Rect view = View()->rect();
    Rect c = ContentInView();
    Vec2 delta(0.f);
    for (int a = 0; a < 2; ++a) {
        float range = c.size()[a] - view.size()[a];
        if (range <= 0.f) continue;
        // Inverse of normalizedPosition: 0.5 with a range of 300 puts the content's minimum 150
        // below the view's.
        float wantMin = view.min()[a] - std::clamp(p[a], 0.f, 1.f) * range;
        delta[a] = wantMin - c.min()[a];
    }
    MoveContent(delta);
    // Notifies even when nothing moved, and leaves velocity_ alone: call StopMovement as well to
    // end a glide.
    onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnBeginDrag(PointerEventData&) {
    dragging_ = true;
    velocity_ = Vec2(0.f);
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!content) return;
    Vec2 d = ScreenToViewDelta(e.delta);
    MoveContent(d);
    Clamp();
    float dt = node()->scene()->time.unscaledDeltaTime;
    // Each drag event blends the pointer's speed half and half with the previous estimate, so one
    // jerky event doesn't decide the glide. A steady 500 units per second gives 250, then 375,
    // then 437.5.
    if (dt > 0.f) velocity_ = glm::mix(velocity_, d / dt, 0.5f);
    onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!content || dragging_) return;
    Vec2 w = e.scrollDelta;
    // Content moves against the wheel: down shows what lies below, right what lies to the right.
    Vec2 d(-w.x, -w.y);
    // On a one-axis list the stronger wheel axis takes over, without the sign change. In a
    // vertical list a turn to the right, (1, 0), gives d.y = 1, the same upward move as a turn
    // down, (0, -1).
    if (horizontal && !vertical && std::abs(w.y) > std::abs(w.x)) d.x = w.y;
    if (vertical && !horizontal && std::abs(w.x) > std::abs(w.y)) d.y = w.x;
    velocity_ = Vec2(0.f);
    MoveContent(d * scrollSensitivity);
    Clamp();
    onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::LateUpdate() {
    if (!content) return;
    float dt = node()->scene()->time.unscaledDeltaTime;
    if (!dragging_ && inertia && glm::length(velocity_) > 1.f && dt > 0.f) {
        // Raising the rate to dt makes the decay independent of frame rate: two steps of half a
        // second keep about 0.367 each, together 0.135. Below one unit per second the glide ends.
        velocity_ *= std::pow(decelerationRate, dt);
        MoveContent(velocity_ * dt);
        Clamp();
        onValueChanged.Invoke(normalizedPosition());
    } else if (!dragging_) {
        // Clamping goes on at rest, silently, so a list whose entries or viewport changed size is
        // pulled back into range.
        velocity_ = Vec2(0.f);
        Clamp();
    }
}

// ---- ScrollRectOcclusion ----

void ScrollRectOcclusion::Init() {
    scroll_ = node()->GetComponent<ScrollRect>();
    Refresh();
}

void ScrollRectOcclusion::Refresh() {
    if (!scroll_) scroll_ = node()->GetComponent<ScrollRect>();
    if (!scroll_ || !scroll_->content) return;
    RectTransform* view = scroll_->viewport ? scroll_->viewport : node()->GetComponent<RectTransform>();
    if (!view) return;
    Rect vr = view->ScreenRect();
    // The margin is added on each side, hence twice in the size: x 0, width 200 and margin 10
    // become -10 and 220.
    vr = {vr.x - margin, vr.y - margin, vr.width + 2.f * margin, vr.height + 2.f * margin};
    visible_ = 0;
    for (auto& ch : scroll_->content->node()->children()) {
        auto* rt = ch->GetComponent<RectTransform>();
        if (!rt) continue;
        Rect r = rt->ScreenRect();
        // A separate flag is used instead of SetActive, so an entry the game has switched off
        // itself stays off when it scrolls into view; such entries are not counted below.
        rt->culled = !r.Overlaps(vr);
        if (!rt->culled && ch->activeSelf()) ++visible_;
    }
}

// ---- InputField ----

void InputField::SetTextWithoutNotify(const std::string& t) {
    // The limit and the caret count code points, so the text is decoded before cutting; cutting
    // the bytes could split a character.
    std::u32string s = DecodeUtf8(t);
    if (characterLimit > 0 && int(s.size()) > characterLimit) s.resize(size_t(characterLimit));
    text_ = EncodeUtf8(s);
    caret_ = std::min(caret_, int(s.size()));
    if (!focused_) caret_ = int(s.size());
    Refresh();
}

void InputField::SetText(const std::string& t) {
    std::string before = text_;
    SetTextWithoutNotify(t);
    // Compared after the cut, so a change lying wholly beyond the limit notifies nobody.
    if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    // A click on a field that already has focus keeps its caret and blink phase.
    if (!focused_) {
        focused_ = true;
        caret_ = int(DecodeUtf8(text_).size());
        blink_ = 0.f;
    }
    if (Scene* s = node()->scene()) {
        auto& es = EventSystem::Of(*s);
        es.SetSelected(this);
        if (auto* rt = node()->GetComponent<RectTransform>(); rt && es.onTextInputArea) {
            Rect r = rt->ScreenRect();
            es.onTextInputArea(r.min(), r.size());
        }
    }
    Refresh();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // The flag is cleared before the selection, so should SetSelected come back through
    // OnDeselect, the guard above returns and onEndEdit fires once. An unfinished composition is
    // dropped, not added to the text.
    focused_ = false;
    composition_.clear();
    if (Scene* s = node()->scene()) {
        auto& es = EventSystem::Of(*s);
        if (es.selected() == this) es.SetSelected(nullptr);
    }
    Refresh();
    onEndEdit.Invoke(text_);
}

void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::OnDisable() {
    if (focused_) DeactivateInputField();
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::OnComposition(const std::string& utf8, int cursor) {
    if (!focused_) return;
    composition_ = utf8;
    compositionCursor_ = std::clamp(cursor, 0, int(DecodeUtf8(utf8).size()));
    blink_ = 0.f;
    Refresh();
}

void InputField::OnTextInput(const std::string& utf8) {
    if (!focused_) return;
    composition_.clear();  // the input method has typed what it composed
    std::u32string s = DecodeUtf8(text_);
    std::u32string add;
    for (char32_t c : DecodeUtf8(utf8))
        if (c >= 0x20 && c != 0x7f) add += c;  // single line: no control characters
    if (characterLimit > 0) {
        // With a limit of 10 and 8 characters present, a paste of 5 keeps its first 2. The early
        // returns skip Refresh, but LateUpdate redraws a focused field anyway.
        int room = characterLimit - int(s.size());
        if (room <= 0) return;
        if (int(add.size()) > room) add.resize(size_t(room));
    }
    if (add.empty()) return;
    s.insert(size_t(caret_), add);
    caret_ += int(add.size());
    text_ = EncodeUtf8(s);
    blink_ = 0.f;
    Refresh();
    onValueChanged.Invoke(text_);
}

void InputField::OnKey(engine::Key key) {
    if (!focused_) return;
    std::u32string s = DecodeUtf8(text_);
    bool changed = false;
    switch (key) {
        case engine::Key::Backspace:
            if (caret_ > 0) { s.erase(size_t(caret_ - 1), 1); --caret_; changed = true; }
            break;
        case engine::Key::Delete:
            if (caret_ < int(s.size())) { s.erase(size_t(caret_), 1); changed = true; }
            break;
        case engine::Key::Left: caret_ = std::max(0, caret_ - 1); break;
        case engine::Key::Right: caret_ = std::min(int(s.size()), caret_ + 1); break;
        case engine::Key::Home: caret_ = 0; break;
        case engine::Key::End: caret_ = int(s.size()); break;
        case engine::Key::Enter:
        // Both keys end the edit and keep what was typed; the earlier text is not restored.
        case engine::Key::Back:
            DeactivateInputField();
            return;
        default: break;
    }
    blink_ = 0.f;
    if (changed) {
        text_ = EncodeUtf8(s);
        // Listeners run before the final Refresh, so a text they set in reply is the one drawn.
        onValueChanged.Invoke(text_);
    }
    Refresh();
}

void InputField::Refresh() {
    // The composition stands at the caret until it is typed.
    std::u32string shown = DecodeUtf8(text_);
    int caretShown = caret_;
    if (!composition_.empty()) {
        std::u32string comp = DecodeUtf8(composition_);
        shown.insert(size_t(std::min(caret_, int(shown.size()))), comp);
        // With the caret at 5 and the composition cursor at 2, the caret is drawn at 7, while
        // caret_ itself stays 5.
        caretShown = caret_ + compositionCursor_;
    }
    if (textComponent) textComponent->SetText(EncodeUtf8(shown));
    if (placeholder) placeholder->node()->SetActive(shown.empty() && !focused_);
    if (!textComponent) return;
    // The caret node is made on first use and made again if it has been destroyed.
    if (!caretNode_ || !caretNode_->IsAlive()) {
        caretNode_ = node()->scene()->CreateNode("Caret", textComponent->node());
        auto* rt = RectTransform::Of(caretNode_);
        // With its pivot at the bottom centre, the caret's position is the foot of its line.
        rt->pivot = Vec2(0.5f, 0.f);
        auto* img = caretNode_->AddComponent<Image>();
        img->raycastTarget = false;
    }
    auto* trt = textComponent->node()->GetComponent<RectTransform>();
    Canvas* canvas = Canvas::RootOf(textComponent->node());
    if (!trt || !canvas) return;
    // A text wider than the field is shown by its end while typing, so the caret stays in view
    // (the field's mask clips the start); otherwise by the text's own alignment.
    if (alignment_ < 0) alignment_ = int(textComponent->alignment);
    // The remembered alignment is restored before measuring, so a text that has become short
    // enough, or lost focus, returns to it. It is read only once: an alignment set on the text
    // later is overwritten here.
    textComponent->alignment = TextAnchor(alignment_);
    // Alignments are numbered in rows of three, left to right, so the value is moved to its row's
    // last column: 4 becomes 4 / 3 * 3 + 2 = 5.
    if (focused_ && !textComponent->wrap && textComponent->PreferredSize().x > trt->rect().width)
        textComponent->alignment = TextAnchor(alignment_ / 3 * 3 + 2);
    TextLayout l = textComponent->Layout(trt->rect(), canvas->rasterScale());
    auto* rt = caretNode_->GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = trt->pivot;  // anchored position = the text's own space
    Vec2 pos = caretShown < int(l.caret.size()) ? l.caret[size_t(caretShown)] : Vec2(0.f);
    if (shown.empty()) {
        // An empty text has no line to stand on: centre a caret of one line's height.
        float h = textComponent->fontSize * 1.15f;
        Rect r = trt->rect();
        int col = int(textComponent->alignment) % 3;
        pos.x = col == 0 ? r.x : (col == 1 ? r.center().x : r.x + r.width);
        // The caret's pivot is at its foot, so it starts half its height below the centre: 11.5
        // for a font size of 20, where h is 23.
        pos.y = r.center().y - h * 0.5f;
        l.caretHeight = h;
    }
    rt->anchoredPosition = pos;
    rt->sizeDelta = Vec2(std::max(2.f, textComponent->fontSize * 0.08f), l.caretHeight);
    caretNode_->GetComponent<Image>()->color = caretColor;
    // Shown for the first half of each cycle. At 0.85 per second a cycle lasts about 1.18 s, and
    // setting blink_ to 0 on input makes the caret visible straight away.
    caretNode_->SetActive(focused_ && std::fmod(blink_ * caretBlinkRate, 1.f) < 0.5f);
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    // A focused field redraws each frame for the blink. An unfocused one redraws only when the
    // text component no longer matches text_, which puts text_ back on display.
    if (focused_) {
        blink_ += node()->scene()->time.unscaledDeltaTime;
        Refresh();
    } else if (textComponent && textComponent->text != text_ && composition_.empty()) {
        Refresh();
    }
}

}  // namespace engine::ui
