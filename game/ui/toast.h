#pragma once
// A short message over everything that fades after a moment ("Coming soon").
#include <string>

#include "engine/tween/tween.h"
#include "game/foundation/kerno.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

class Toast : public Kerno::KernoBehaviour {
public:
    engine::ui::Image* background = nullptr;
    engine::ui::Text* label = nullptr;
    float seconds = 1.4f;  // shown at full strength, then a quick fade

    void Show(const std::string& text);
    bool isShowing() const;
    std::string text() const;

private:
    engine::TweenPtr timer_;
};
