#pragma once
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "game/foundation/kerno.h"

namespace engine::ui {
class Image;
}
// A full-screen pass after the camera draws: the image goes to the screen through `mat`.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "game/foundation/kerno.h"

// What the pass blends over the image: a tint and a darkened rim.
struct ScreenMaterial {
    std::string name;
    engine::Color tint{1.f, 1.f, 1.f, 0.f};  // alpha = strength
    float vignette = 0.f;                    // 0..1
};

// Drawn as a screen-space layer over the 3D image and under the HUD: a tint of the material's
// colour and a rim darkened by its vignette. Off while the component is disabled.
class MaskEffect : public Kerno::KernoBehaviour {
public:
    std::shared_ptr<ScreenMaterial> mat;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;  // follows changes of the material
    engine::Node* overlay() const { return overlay_; }

private:
    void Build();
    engine::Node* overlay_ = nullptr;
    engine::ui::Image* tint_ = nullptr;
    engine::ui::Image* rim_ = nullptr;
};
