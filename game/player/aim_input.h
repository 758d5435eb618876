#pragma once
// What the avatar looks by: the drag of the last frame on the screen's aiming surface. The
// surface lives with the screens; the avatar only asks it here.
#include "engine/core/math.h"

class AimInput {
public:
    // The surface the avatar reads: the most recently woken one still alive; null when none.
    static AimInput* Current() { return current_ && current_->AimAlive() ? current_ : nullptr; }
    // Pixels dragged in the last frame; zero while not pressed.
    virtual engine::Vec2 Drag() const = 0;

protected:
    virtual ~AimInput() {
        if (current_ == this) current_ = nullptr;
    }
    void BecomeCurrent() { current_ = this; }
    virtual bool AimAlive() const = 0;

private:
    static inline AimInput* current_ = nullptr;
};
