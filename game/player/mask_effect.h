#pragma once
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

class MaskEffect : public Kerno::KernoBehaviour {
public:
    std::shared_ptr<ScreenMaterial> mat;
};
