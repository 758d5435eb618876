/*
 * Seeded generator whose integer, float and vector draws all come from Next and advance one state,
 * so an extra draw anywhere shifts every later result.
 */
#include "engine/core/random.h"

#include <cmath>

namespace engine {

static uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

void Random::Seed(uint64_t seed) {
    // SplitMix advances the seed on each call, so the four words differ. Even seed 0 avoids the
    // all-zero state, from which xoshiro would return only zeros.
    for (auto& s : s_) s = SplitMix(seed);
}

static inline uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t Random::Next() {  // xoshiro256**
    uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    uint64_t span = uint64_t(int64_t(b) - int64_t(a));
    // Lemire's multiply-shift; the bias for spans this small is negligible.
    unsigned __int128 m = (unsigned __int128)Next() * span;
    // The high 64 bits of draw * span lie in [0, span): for Range(3, 7), a draw at half the 64-bit
    // range gives 2, so 5.
    return int(int64_t(a) + int64_t(m >> 64));
}

// 24 bits fit a float exactly, so the largest result stays below 1.
float Random::Value() { return float(Next() >> 40) * (1.0f / 16777216.0f); }

float Random::Range(float a, float b) { return a + (b - a) * Value(); }

Vec3 Random::InsideUnitSphere() {
    for (;;) {
        Vec3 v(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (glm::dot(v, v) <= 1.f) return v;
    }
}

Vec2 Random::InsideUnitCircle() {
    for (;;) {
        Vec2 v(Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (glm::dot(v, v) <= 1.f) return v;
    }
}

Vec3 Random::OnUnitSphere() {
    for (;;) {
        Vec3 v = InsideUnitSphere();
        float l = glm::length(v);
        if (l > 1e-3f) return v / l;
    }
}

}  // namespace engine
