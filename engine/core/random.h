#pragma once
// Seedable random numbers. Game code draws only from its scene's Random, so a seed replays a play.
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t Next();                 // 64 random bits
    int Range(int a, int b);         // uniform in [a, b); a when b <= a
    float Range(float a, float b);   // uniform in [a, b)
    float Value();                   // uniform in [0, 1)
    Vec3 InsideUnitSphere();
    Vec2 InsideUnitCircle();
    Vec3 OnUnitSphere();

private:
    uint64_t s_[4];
};

}  // namespace engine
