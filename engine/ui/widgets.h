#pragma once
// Minimal text and slider widgets; the UI toolkit builds its full widgets on these.
#include <string>

#include "engine/core/component.h"

namespace engine::ui {

class Text : public Component {
public:
    std::string text;
    void SetText(std::string t) { text = std::move(t); }
};

class Slider : public Component {
public:
    float minValue = 0.f;
    float maxValue = 1.f;
    float value = 0.f;
    void SetValue(float v) { value = v < minValue ? minValue : (v > maxValue ? maxValue : v); }
};

}  // namespace engine::ui
