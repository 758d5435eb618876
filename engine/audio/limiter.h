#pragma once
// The last stage of the mix: a peak limiter on the summed output. It looks a little ahead, so
// the gain is already down when a loud moment arrives, never lets a sample past its ceiling,
// and lets the gain back up smoothly afterwards. Quiet passages pass unchanged (delayed by the
// look-ahead). Runs on the audio thread; one limiter per output stream.
#include <vector>

namespace engine::audio {

class Limiter {
public:
    // ceiling: the largest sample magnitude let out (full scale is 1); lookahead and release in
    // seconds.
    Limiter(int sampleRate, int channels, float ceiling = 0.89f, float lookahead = 0.0015f, float release = 0.08f);
    // Limits `frames` interleaved frames in place.
    void Process(float* samples, int frames);
    float ceiling() const { return ceiling_; }
    float gain() const { return gain_; }  // the gain last applied

private:
    int channels_;
    float ceiling_;
    float releaseStep_;           // how far the gain climbs back each frame, as a share of the gap
    int delay_;                   // look-ahead in frames
    std::vector<float> ring_;     // the delayed frames
    std::vector<float> need_;     // per delayed frame: the gain that frame needs (<= 1)
    int pos_ = 0;
    float gain_ = 1.f;
};

}  // namespace engine::audio
