#pragma once
// The transparent field over the play area that the player drags on to aim. A press with the
// empty capture box starts the catch gesture, a release with a monster's box throws it, and the
// field measures the drag of every frame for the avatar's look. The look follows the finger
// that began the drag until it lifts; other fingers on the field never move the view, though
// their presses and releases still catch and throw.
#include <map>

#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "engine/ui/event_system.h"
#include "game/foundation/kerno.h"
#include "game/player/aim_input.h"

class FixedTouchField : public Kerno::KernoBehaviour,
                        public AimInput,
                        public engine::ui::IPointerDownHandler,
                        public engine::ui::IPointerUpHandler {
public:
    engine::Vec2 TouchDist{0.f};   // drag of the last frame in window points; zero while not pressed
    engine::Vec2 PointerOld{0.f};  // pointer position at the end of the last frame
    int PointerId = 0;
    bool Pressed = false;
    float pressedTime = 0.f;

    // The field the avatar reads: the most recently woken one still alive.
    static FixedTouchField* Ingame() { return static_cast<FixedTouchField*>(AimInput::Current()); }
    engine::Vec2 Drag() const override { return TouchDist; }

    void OnPointerDown(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;

protected:
    bool AimAlive() const override { return IsAlive(); }
    void OnAwake() override;
    void OnUpdate() override;

private:
    engine::Routine IETutorial();
    engine::Vec2 PointerPosition() const;
    std::map<int, double> downAt_;  // game time each pointer now down on the field was pressed
};
