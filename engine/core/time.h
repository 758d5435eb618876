#pragma once
#include <cstdint>

namespace engine {

// Frame clock. `time` is game time since start (scaled), updated at the start of each frame.
struct Time {
    float deltaTime = 0.f;          // scaled frame time
    float unscaledDeltaTime = 0.f;
    double time = 0.0;              // scaled time since start
    double unscaledTime = 0.0;
    uint64_t frameCount = 0;
    float timeScale = 1.f;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0.0;
};

}  // namespace engine
