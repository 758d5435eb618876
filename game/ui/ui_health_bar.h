#pragma once
// The root of a monster's world-space health bar (its parent is the monster).
#include "game/foundation/kerno.h"

namespace engine::ui {
class Image;
class Slider;
}  // namespace engine::ui

class UIHealthBar : public Kerno::KernoBehaviour {
public:
    engine::ui::Image* imgFillHealthBar = nullptr;
    engine::ui::Slider* healthBarSlider = nullptr;
    float initScale = 1.f;  // the bar's own local x scale, captured on its first frame

    // After every frame update: face the way the camera looks, keep a steady size on screen.
    void LateUpdate() override;

protected:
    void OnStart() override;
};
