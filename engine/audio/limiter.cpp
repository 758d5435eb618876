#include "engine/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

Limiter::Limiter(int sampleRate, int channels, float ceiling, float lookahead, float release)
    : channels_(std::max(1, channels)), ceiling_(std::clamp(ceiling, 0.01f, 1.f)) {
    const float rate = float(std::max(1, sampleRate));
    delay_ = std::max(1, int(lookahead * rate));
    releaseStep_ = 1.f - std::exp(-1.f / std::max(1.f, release * rate));
    ring_.assign(size_t(delay_ * channels_), 0.f);
    need_.assign(size_t(delay_), 1.f);
}

void Limiter::Process(float* samples, int frames) {
    for (int f = 0; f < frames; ++f) {
        float* in = samples + size_t(f) * size_t(channels_);
        // The frame coming in: the gain it will need when it leaves.
        float peak = 0.f;
        for (int c = 0; c < channels_; ++c) peak = std::max(peak, std::abs(in[c]));
        float needed = peak > ceiling_ ? ceiling_ / peak : 1.f;
        // The frame going out is the oldest in the window (its slot is reused for the one coming
        // in). The gain suits it and every frame after it, so none is met at full gain.
        float* out = ring_.data() + size_t(pos_) * size_t(channels_);
        float lowest = std::min(needed, *std::min_element(need_.begin(), need_.end()));
        need_[size_t(pos_)] = needed;
        gain_ = lowest < gain_ ? lowest : gain_ + (std::min(1.f, lowest) - gain_) * releaseStep_;
        for (int c = 0; c < channels_; ++c) {
            float delayed = out[c];
            out[c] = in[c];
            in[c] = std::clamp(delayed * gain_, -ceiling_, ceiling_);
        }
        pos_ = (pos_ + 1) % delay_;
    }
}

}  // namespace engine::audio
