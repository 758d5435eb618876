/*
 * Turns queued input events into calls on UI components. Input empties the queue and hands each
 * event to Route, which sends keys and text to the selected component, and wheel and pointer
 * events to handlers found through HitTest. A press stores its handlers in presses_, so later
 * moves and the release go to what was pressed, wherever the pointer is by then. While a
 * registered view slides, new presses and the back key are held in waiting_ and backWaiting_, and
 * ReleaseWaiting deals with them once the views stand still.
 */
#include "engine/ui/event_system.h"

#include "engine/platform/engine_systems.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"

namespace engine::ui {

template <typename T> Component* FindHandler(Node* n) {
    for (; n; n = n->parent()) {
        if (!n->activeInHierarchy()) continue;
        for (auto& c : n->components())
            if (c->IsAlive() && c->enabled() && dynamic_cast<T*>(c.get())) return c.get();
    }
    return nullptr;
}

namespace {
// The nearest component at or above `n` that takes any pointer event.
Component* AnyHandler(Node* n) {
    for (; n; n = n->parent())
        for (auto& c : n->components()) {
            if (!c->IsAlive() || !c->enabled()) continue;
            Component* p = c.get();
            if (dynamic_cast<IPointerDownHandler*>(p) || dynamic_cast<IPointerUpHandler*>(p) ||
                dynamic_cast<IPointerClickHandler*>(p) || dynamic_cast<IDragHandler*>(p) ||
                dynamic_cast<IBeginDragHandler*>(p))
                return p;
        }
    return nullptr;
}

// Handlers can destroy components, so a stored one is resolved afresh before each call; null means
// gone, dying or not a T.
template <typename T> T* Lock(const std::weak_ptr<Component>& w) {
    auto s = w.lock();
    if (!s || !s->IsAlive()) return nullptr;
    return dynamic_cast<T*>(s.get());
}

std::weak_ptr<Component> Weak(Component* c) { return c ? c->weak() : std::weak_ptr<Component>(); }
}  // namespace

EventSystem& EventSystem::Of(Scene& scene) {
    if (auto* e = scene.GetSystem<EventSystem>()) return *e;
    EnsureEngineSystems(scene);
    return *scene.GetSystem<EventSystem>();
}

void EventSystem::Drag(Vec2 from, Vec2 to, int steps, int id) {
    PointerDown(from, id);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) PointerMove(from + (to - from) * (float(i) / float(steps)), id);
    PointerUp(to, id);
}

Vec2 EventSystem::GetTouch(int i) const {
    int k = 0;
    for (auto& [id, p] : touches_)
        if (k++ == i) return p;
    return mouse_;
}

bool EventSystem::GetPointerPosition(int id, Vec2& out) const {
    // Negative ids stand for the mouse, which has a position at all times. A touch has one only
    // while it is down; otherwise `out` is left as it was.
    if (id < 0) {
        out = mouse_;
        return true;
    }
    auto it = touches_.find(id);
    if (it == touches_.end()) return false;
    out = it->second;
    return true;
}

void EventSystem::SetSelected(Component* c) {
    Component* cur = selected();
    if (cur == c) return;
    // selected_ is empty while OnDeselect runs and already holds `c` when OnSelect runs, so
    // neither callback sees the old selection.
    selected_.reset();
    if (auto* r = dynamic_cast<ITextReceiver*>(cur)) r->OnDeselect();
    selected_ = Weak(c);
    if (auto* r = dynamic_cast<ITextReceiver*>(c)) r->OnSelect();
    if (onTextInputChanged) onTextInputChanged(dynamic_cast<ITextReceiver*>(c) != nullptr);
}

Node* EventSystem::HitTest(Vec2 p) {
    if (!scene_) return nullptr;
    // Screen-space root canvases, in drawing order (sorting order, then scene order).
    std::vector<Canvas*> canvases;
    for (Canvas* c : scene_->FindObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && c->renderMode == Canvas::RenderMode::ScreenSpaceOverlay && Canvas::RootOf(c->node()) == c)
            canvases.push_back(c);
    // The stable sort keeps scene order among equal sortingOrder values, and both loops below run
    // backwards, so the element drawn last is tested first.
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (auto ci = canvases.rbegin(); ci != canvases.rend(); ++ci) {
        elements_.clear();
        (*ci)->Collect(elements_);
        for (auto ei = elements_.rbegin(); ei != elements_.rend(); ++ei) {
            const UIElement& e = *ei;
            if (!e.blocksRaycasts) continue;
            auto* g = e.node->GetComponent<Graphic>();
            if (!g || !g->enabled() || !g->raycastTarget) continue;
            if (e.clipped && !e.clip.Contains(p)) continue;
            // The clip is in screen pixels but the rectangle in element space, so the point goes
            // back through the inverse; turned or scaled elements need no special case.
            Vec2 local = Vec2(glm::inverse(e.toScreen) * glm::vec3(p, 1.f));
            if (!e.rect.Contains(local)) continue;
            Component* h = AnyHandler(e.node);
            // A control that is switched off lets the press through to what lies under it, while a
            // graphic with no handler at all still stops it, as `it` is then null.
            if (auto* it = dynamic_cast<IInteractable*>(h); it && (!it->IsInteractable() || !e.interactable)) continue;
            return e.node;
        }
    }
    return nullptr;
}

Node* EventSystem::Raycast(Vec2 screen) { return HitTest(screen); }

void EventSystem::HoldPointerDuringSlides(Node* root) {
    if (!root) return;
    for (auto& w : slideHolders_)
        if (w.lock().get() == root) return;
    slideHolders_.push_back(root->weak());
}

bool EventSystem::Sliding() const {
    if (!scene_) return false;
    for (auto& w : slideHolders_) {
        auto n = w.lock();
        if (n && n->IsAlive() && n->activeInHierarchy() && scene_->tweens().AnyRunningUnder(n.get(), slideSeconds)) return true;
    }
    return false;
}

void EventSystem::RunBack() {
    backPressed_ = true;
    if (onBack_) onBack_();
}

// A press made while a view slides waits with everything its pointer does until the views
// stand. Only a few presses wait; each keeps its latest moves.
void EventSystem::Wait(const InputEvent& e) {
    constexpr size_t kMostPresses = 8, kMostEvents = 256;
    if (e.type == InputEvent::Type::PointerDown) {
        presses_.erase(e.pointerId);  // a press of this pointer from before ends here, unreleased
        if (waiting_.size() >= kMostPresses) return;
        WaitingPress w;
        w.events.push_back(e);
        if (Node* hit = HitTest(e.position)) {
            w.target = hit->weak();
            w.handler = Weak(AnyHandler(hit));
            if (auto* rt = hit->GetComponent<RectTransform>()) {
                Rect r = rt->ScreenRect();
                // Kept as a share of the rectangle, so the point can be found again after the view
                // has moved: (150, 225) in a 200 x 50 rectangle at (100, 200) is (0.25, 0.5).
                if (r.width > 0.f && r.height > 0.f) w.within = (e.position - r.min()) / r.size();
            }
        }
        waiting_.push_back(std::move(w));
        return;
    }
    // One pointer may have several presses waiting; the newest owns its events, so the search runs
    // backwards.
    for (auto it = waiting_.rbegin(); it != waiting_.rend(); ++it) {
        if (it->events.front().pointerId != e.pointerId) continue;
        if (it->events.back().type == InputEvent::Type::PointerUp) return;  // that press is over
        // At the limit a move overwrites the last event, but a release is still appended, so the
        // replayed press gets its end.
        if (it->events.size() >= kMostEvents && e.type == InputEvent::Type::PointerMove) it->events.back() = e;
        else it->events.push_back(e);
        return;
    }
}

// Once no view slides: back, when it came first, then the first waiting press that still
// finds what it was made on (moved with it, not covered, still shown). The others are dropped.
void EventSystem::ReleaseWaiting() {
    if ((waiting_.empty() && !backWaiting_) || Sliding()) return;
    if (backWaiting_ && backBeforePresses_) {
        backWaiting_ = false;
        RunBack();
        if (Sliding()) return;  // the presses wait for what back started
    }
    // Emptied before the replay, so that later moves of a pointer still held down go straight to
    // its entry in presses_ instead of waiting again.
    std::vector<WaitingPress> waiting = std::move(waiting_);
    waiting_.clear();
    for (WaitingPress& w : waiting) {
        const Vec2 from = w.events.front().position;
        Vec2 at = from;
        auto target = w.target.lock();
        if (target && (!target->IsAlive() || !target->activeInHierarchy())) continue;
        if (target)
            if (auto* rt = target->GetComponent<RectTransform>()) {
                Rect r = rt->ScreenRect();
                // If a 200 x 50 rectangle pressed at (150, 225) has moved from (100, 200) to (0,
                // 200), this gives (50, 225). The shift of (-100, 0) then applies to the whole
                // press, its later live events included, through Press::shift.
                at = r.min() + w.within * r.size();
            }
        Node* now = HitTest(at);
        // Another node will do if it leads to the same handler, such as a label over its button. A
        // press on bare screen is replayed only if that point is still bare.
        const bool same = target ? now && (now == target.get() || (AnyHandler(now) && AnyHandler(now) == w.handler.lock().get()))
                                 : now == nullptr;
        if (!same) continue;
        for (const InputEvent& ev : w.events) Route(ev, at - from, true);
        break;
    }
    // Reached with back still set when it came after the presses: the replayed press acts first,
    // and a slide it starts keeps back waiting.
    if (backWaiting_ && !Sliding()) {
        backWaiting_ = false;
        RunBack();
    }
}

void EventSystem::Route(const InputEvent& e, Vec2 shift, bool replay) {
    switch (e.type) {
        case InputEvent::Type::Key:
            // A selected text receiver takes keys before anything else. Back then ends the
            // selection and goes no further, so RunBack needs another press of the key.
            if (auto* r = Lock<ITextReceiver>(selected_)) {
                r->OnKey(e.key);
                if (e.key == Key::Back) SetSelected(nullptr);
                return;
            }
            if (e.key == Key::Back) {
                if (Sliding()) {
                    if (!backWaiting_) backBeforePresses_ = waiting_.empty();
                    backWaiting_ = true;
                    return;
                }
                RunBack();
            }
            return;
        case InputEvent::Type::Text:
            if (auto* r = Lock<ITextReceiver>(selected_)) r->OnTextInput(e.text);
            return;
        case InputEvent::Type::Composition:
            if (auto* r = Lock<ITextReceiver>(selected_)) r->OnComposition(e.text, e.cursor);
            return;
        default: break;
    }

    if (e.type == InputEvent::Type::Wheel) {
        // The wheel scrolls what lies under the mouse, even while no button is held.
        mouse_ = e.position;
        PointerEventData data;
        data.pointerId = -1;
        data.position = e.position;
        data.scrollDelta = e.wheel;
        if (Component* c = FindHandler<IScrollHandler>(HitTest(e.position))) dynamic_cast<IScrollHandler*>(c)->OnScroll(data);
        return;
    }

    // The polled state follows the pointer as it comes; a waiting press replayed leaves it be.
    const int id = e.pointerId;
    if (!replay) {
        if (id < 0) mouse_ = e.position;
        else if (e.type != InputEvent::Type::PointerUp) touches_[id] = e.position;
        if (e.type == InputEvent::Type::PointerDown && id < 0) mouseDown_ = true;
        if (e.type == InputEvent::Type::PointerUp) {
            if (id < 0) mouseDown_ = false;
            else touches_.erase(id);
        }
    }
    if (!replay) {
        // Moves and releases follow their press: they wait if it waits, even when the slide is
        // already over, and a press made before the slide goes on undisturbed.
        const bool waits = e.type == InputEvent::Type::PointerDown ? Sliding()
                                                                    : std::any_of(waiting_.begin(), waiting_.end(), [id](const WaitingPress& w) {
                                                                          return w.events.front().pointerId == id;
                                                                      });
        if (waits) {
            Wait(e);
            return;
        }
    }
    const Vec2 pos = e.position + shift;

    if (e.type == InputEvent::Type::PointerDown) {
        Press pr;
        pr.shift = shift;
        pr.hit = HitTest(pos);
        pr.data.pointerId = id;
        pr.data.position = pr.data.pressPosition = pos;
        pr.data.pointerPress = pr.hit;
        // Each kind of event finds its own nearest handler, so a button in a scroll list can take
        // the click while the list takes the drag.
        Component* click = FindHandler<IPointerClickHandler>(pr.hit);
        if (Component* sel = selected(); sel && sel != click) SetSelected(nullptr);
        Component* down = FindHandler<IPointerDownHandler>(pr.hit);
        pr.down = Weak(down);
        pr.click = Weak(click);
        pr.drag = Weak(FindHandler<IDragHandler>(pr.hit));
        pr.beginDrag = Weak(FindHandler<IBeginDragHandler>(pr.hit));
        pr.endDrag = Weak(FindHandler<IEndDragHandler>(pr.hit));
        auto& slot = presses_[id] = pr;
        if (auto* h = Lock<IPointerDownHandler>(slot.down)) h->OnPointerDown(slot.data);
        return;
    }

    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    const Vec2 at = e.position + it->second.shift;
    if (e.type == InputEvent::Type::PointerMove) {
        Press& pr = it->second;
        pr.data.delta = at - pr.data.position;
        pr.data.position = at;
        // The distance is measured from the press point, so slow drags add up: with a threshold of
        // 10, three moves of 4 in a line start the drag at the third. An empty weak pointer counts
        // as expired, so without a drag handler no drag starts.
        if (!pr.data.dragging && !pr.drag.expired() && glm::length(at - pr.data.pressPosition) >= dragThreshold) {
            pr.data.dragging = true;
            // A drag taken by another element (a scroll list) cancels the press of a button.
            auto dragC = pr.drag.lock();
            auto downC = pr.down.lock();
            if (downC && dragC && downC->node() != dragC->node()) {
                if (auto* h = dynamic_cast<IPointerUpHandler*>(downC.get())) h->OnPointerUp(pr.data);
                // Cleared so that the release does not send it a second OnPointerUp.
                pr.down.reset();
                pr.eligibleForClick = false;
            }
            if (auto* h = Lock<IBeginDragHandler>(pr.beginDrag)) h->OnBeginDrag(pr.data);
        }
        if (pr.data.dragging)
            if (auto* h = Lock<IDragHandler>(pr.drag)) h->OnDrag(pr.data);
        return;
    }

    // Pointer up.
    Press pr = it->second;
    // The press is copied and taken out first, so the handlers below run with the pointer already
    // released in presses_.
    presses_.erase(it);
    pr.data.delta = at - pr.data.position;
    pr.data.position = at;
    if (auto* h = Lock<IPointerUpHandler>(pr.down)) h->OnPointerUp(pr.data);
    if (pr.eligibleForClick && !pr.click.expired()) {
        // A click needs the release to fall on the component that was pressed. The hit test comes
        // after OnPointerUp, so changes made there count.
        Component* now = FindHandler<IPointerClickHandler>(HitTest(at));
        if (now && now == pr.click.lock().get())
            if (auto* h = Lock<IPointerClickHandler>(pr.click)) h->OnPointerClick(pr.data);
    }
    if (pr.data.dragging)
        if (auto* h = Lock<IEndDragHandler>(pr.endDrag)) h->OnEndDrag(pr.data);
}

void EventSystem::Input() {
    backPressed_ = false;
    // Held events are older than those in the queue, so they go first.
    ReleaseWaiting();
    // Moved out before routing, so events that a handler adds to the queue wait for the next
    // Input.
    auto events = std::move(queue_);
    queue_.clear();
    for (auto& e : events) {
        if (onRouted) onRouted(e);
        Route(e);
    }
}

void EventSystem::OnNodeDestroyed(Node* n) {
    std::erase_if(slideHolders_, [n](const std::weak_ptr<Node>& w) {
        auto s = w.lock();
        return !s || s.get() == n;
    });
    for (auto& [id, p] : presses_)
        if (p.hit == n) p.hit = nullptr;
}

// The template's body is in this .cpp, so other files can link FindHandler only for types
// instantiated here; a new one needs its own line.
template Component* FindHandler<IPointerDownHandler>(Node*);
template Component* FindHandler<IPointerUpHandler>(Node*);
template Component* FindHandler<IPointerClickHandler>(Node*);
template Component* FindHandler<IDragHandler>(Node*);
template Component* FindHandler<IScrollHandler>(Node*);

}  // namespace engine::ui
