#pragma once
// The UI event system: pointer down, up, drag, click and the wheel go to the top-most element under the
// pointer that takes them. Graphics with raycastTarget are hit in reverse drawing order;
// the event goes to the nearest handler at or above the hit node. A selectable (button,
// slider, input field) that is not interactable swallows nothing: the pointer passes
// through it to what lies below. Any other hit graphic stops the pointer there.
#include <functional>
#include <map>
#include <vector>

#include "engine/core/scene.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

struct PointerEventData {
    int pointerId = 0;
    Vec2 position{0.f};       // screen pixels, y up
    Vec2 delta{0.f};          // since the last event of this pointer
    Vec2 pressPosition{0.f};
    Node* pointerPress = nullptr;
    bool dragging = false;
    Vec2 scrollDelta{0.f};    // wheel notches: x to the right, y up (away from the user)
};

class IPointerDownHandler { public: virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData&) = 0; };
class IPointerUpHandler { public: virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData&) = 0; };
class IPointerClickHandler { public: virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData&) = 0; };
class IBeginDragHandler { public: virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData&) = 0; };
class IDragHandler { public: virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData&) = 0; };
class IEndDragHandler { public: virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData&) = 0; };
// The mouse wheel over the element (or over anything inside it).
class IScrollHandler { public: virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData&) = 0; };

// Implemented by elements that can be switched off (buttons, sliders, input fields).
class IInteractable { public: virtual ~IInteractable() = default; virtual bool IsInteractable() const = 0; };
// Receives keys and typed text while selected (input fields).
class ITextReceiver {
public:
    virtual ~ITextReceiver() = default;
    virtual void OnTextInput(const std::string& utf8) = 0;
    // Text an input method is composing, shown at the caret until it is typed or dropped.
    virtual void OnComposition(const std::string& utf8, int cursor) {}
    virtual void OnKey(Key key) = 0;
    virtual void OnSelect() {}
    virtual void OnDeselect() = 0;
};

class EventSystem : public SceneSystem {
public:
    explicit EventSystem(Scene* scene) : scene_(scene) {}
    // Pixels a pointer must move before a drag starts.
    float dragThreshold = 8.f;

    // The scene's event system, added when missing.
    static EventSystem& Of(Scene& scene);

    // Queues raw input; it is routed in the frame's input phase.
    void Post(const InputEvent& e) { queue_.push_back(e); }
    // Sees every event as it is routed (a session recorder), whoever posted it.
    std::function<void(const InputEvent&)> onRouted;
    void PointerDown(Vec2 p, int id = -1) { Post(InputEvent::Down(id, p)); }
    void PointerUp(Vec2 p, int id = -1) { Post(InputEvent::Up(id, p)); }
    void PointerMove(Vec2 p, int id = -1) { Post(InputEvent::Move(id, p)); }
    void Click(Vec2 p, int id = -1) { PointerDown(p, id); PointerUp(p, id); }
    void Wheel(Vec2 p, Vec2 notches) { Post(InputEvent::Wheel(p, notches)); }
    // A press at `from`, moves in `steps` to `to`, and a release there.
    void Drag(Vec2 from, Vec2 to, int steps = 4, int id = -1);
    void Key(engine::Key k) { Post(InputEvent::KeyPress(k)); }
    void Type(const std::string& utf8) { Post(InputEvent::TextInput(utf8)); }
    void Compose(const std::string& utf8, int cursor) { Post(InputEvent::Compose(utf8, cursor)); }

    // Pointer state, as polled by behaviours (the touch field).
    Vec2 mousePosition() const { return mouse_; }
    bool mouseDown() const { return mouseDown_; }
    int touchCount() const { return int(touches_.size()); }
    // The position of the i-th touch in order of pointer id.
    Vec2 GetTouch(int i) const;
    bool GetPointerPosition(int id, Vec2& out) const;

    // Back (Esc / the back key) this frame; handlers run in the input phase.
    bool backPressed() const { return backPressed_; }
    void SetBackHandler(std::function<void()> fn) { onBack_ = std::move(fn); }

    // The selected text receiver, if any (a focused input field).
    Component* selected() const { return selected_.lock().get(); }
    void SetSelected(Component* c);
    // Called when text input starts or stops (the window shows the IME / on-screen keyboard).
    std::function<void(bool)> onTextInputChanged;
    // Called with the screen rectangle (drawable pixels, y up) of the field taking text, so the
    // input method shows its candidates beside it.
    std::function<void(Vec2 min, Vec2 size)> onTextInputArea;

    // Views whose own slides hold the pointer (screens, popups). While one of them is shown and a
    // tween of at most `slideSeconds` moves something inside it, nothing is pressed: a press (and
    // back) made then waits and happens once the views stand, on what the finger was on. So a
    // tap on a button still on its way presses it where it comes to rest, a tap on what a
    // sliding part has come to cover (or on a view that slid away) does nothing, and several
    // taps during one slide press once. Presses already held go on as before.
    void HoldPointerDuringSlides(Node* root);
    float slideSeconds = 1.f;
    // Whether a held view is sliding now (new presses and back wait).
    bool Sliding() const;

    // The node hit at a screen point (the first graphic that takes the pointer), or nullptr.
    Node* Raycast(Vec2 screen);

    void Input() override;
    void OnNodeDestroyed(Node* n) override;

private:
    struct Press {
        Node* hit = nullptr;
        std::weak_ptr<Component> down, click, drag, beginDrag, endDrag;
        PointerEventData data;
        bool eligibleForClick = true;
        Vec2 shift{0.f};  // a press that waited for a slide follows where its element came to rest
    };
    // A press made during a slide, with what followed it, waiting for the views to stand.
    struct WaitingPress {
        std::vector<InputEvent> events;
        std::weak_ptr<Node> target;        // what the press hit when it was made
        std::weak_ptr<Component> handler;  // and what would have taken it
        Vec2 within{0.5f};                 // where on the target, as a fraction of its rectangle
    };
    void Route(const InputEvent& e, Vec2 shift = Vec2(0.f), bool replay = false);
    void Wait(const InputEvent& e);
    void ReleaseWaiting();
    void RunBack();
    Node* HitTest(Vec2 p);
    Scene* scene_;
    std::vector<InputEvent> queue_;
    std::map<int, Press> presses_;
    std::map<int, Vec2> touches_;
    Vec2 mouse_{0.f};
    bool mouseDown_ = false;
    bool backPressed_ = false;
    std::function<void()> onBack_;
    std::weak_ptr<Component> selected_;
    std::vector<UIElement> elements_;
    std::vector<std::weak_ptr<Node>> slideHolders_;
    std::vector<WaitingPress> waiting_;
    bool backWaiting_ = false;
    bool backBeforePresses_ = false;  // back came before any waiting press
};

// The nearest component of type T at or above `n` that is enabled and active.
template <typename T> Component* FindHandler(Node* n);

}  // namespace engine::ui
