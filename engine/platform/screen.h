#pragma once
// The size of what is drawn, in pixels (the window's drawable, or a headless stand-in).
#include "engine/core/scene.h"

namespace engine {

class Screen : public SceneSystem {
public:
    int width = 450;
    int height = 800;
    float dpiScale = 1.f;  // drawable pixels per window point
    // The scene's screen; a 450 x 800 stand-in is added when there is none yet.
    static Screen& Of(Scene& scene);
};

}  // namespace engine
