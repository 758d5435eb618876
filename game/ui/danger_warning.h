#pragma once
// The warning that a wild monster is about to strike the avatar: a red edge over the play field
// that grows as a wild monster walks up and pulses once one is within striking reach, with a
// sound as the first one gets there. It only looks at the field; it changes nothing in play.
#include <string>

#include "game/foundation/kerno.h"

namespace engine::ui {
class Image;
}

class GameController;

class DangerWarning : public Kerno::KernoBehaviour {
public:
    engine::ui::Image* vignette = nullptr;  // full-screen picture, red at the edges
    std::string sound = "Danger";
    float nearDistance = 9.f;    // ground distance at which the edge starts to show
    float reachDistance = 4.f;   // a wild monster after the avatar attacks from this close
    float soundGap = 1.5f;       // seconds between two sounds at least

    // 0 when no wild monster is after the avatar, rising to 1 at striking reach.
    static float Closeness(const GameController& gc, float nearDistance, float reachDistance);
    // True while a wild monster after the avatar stands within striking reach.
    static bool InReach(const GameController& gc);
    bool warning() const { return warning_; }
    float strength() const { return shown_; }
    int alarms() const { return alarms_; }  // sounds played since the scene began

    void OnEnable() override;
    void LateUpdate() override;

private:
    void Apply();
    bool warning_ = false;
    float shown_ = 0.f;  // the edge's current strength, 0..1
    double lastSound_ = -1e9;
    int alarms_ = 0;
};
