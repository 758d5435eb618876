#pragma once
// A banner across the top of the screen, shown while progress cannot be saved, saying why
// ("Progress cannot be saved: the disk is full"). It never takes a touch.
#include "engine/core/component.h"
#include "engine/core/scene.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

class SaveWarning : public engine::Component {
public:
    engine::ui::Image* background = nullptr;
    engine::ui::Text* text = nullptr;

    void Update() override;

    // Builds the banner on a canvas of its own above every screen.
    static SaveWarning* Create(engine::Scene& scene, engine::Node* parent);
};
