#pragma once
// Clips synthesised from short recipes (waveform, envelope, pitch slide, noise, chords,
// arpeggios) and a procedural music loop.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/audio.h"

namespace engine::audio {

struct SoundRecipe {
    enum class Wave { Sine, Square, Triangle, Saw, Noise };
    std::string name;
    Wave wave = Wave::Sine;
    float duration = 0.3f;           // seconds
    float frequency = 440.f;         // Hz at the start
    float frequencyEnd = 0.f;        // Hz at the end (exponential slide); 0: no slide
    float attack = 0.01f, decay = 0.08f, sustain = 0.7f, release = 0.1f;  // seconds, level
    float volume = 0.7f;
    float noise = 0.f;               // 0..1 noise mixed in
    float duty = 0.5f;               // square wave duty
    std::vector<float> chord{0.f};   // semitone offsets sounding together
    std::vector<float> arpeggio;     // semitone offsets played one after another
    float stepTime = 0.08f;          // seconds per arpeggio step
    float vibratoRate = 0.f, vibratoDepth = 0.f;  // Hz, semitones
};

// Parses a recipe object; unknown fields are ignored, bad values keep their defaults.
SoundRecipe RecipeFromJson(const nlohmann::json& j);
ClipPtr Synthesize(const SoundRecipe& r, int sampleRate = 44100);
// The same clip, its samples made when first needed (AudioClip::Later).
ClipPtr SynthesizeLater(const SoundRecipe& r, int sampleRate = 44100);

struct MusicRecipe {
    std::string name = "BG1";
    float bpm = 112.f;
    int bars = 8;
    int rootNote = 57;                     // MIDI note of the key (57: A3)
    bool minor = false;
    std::vector<int> progression{0, 5, 3, 4};  // scale degree of each bar's chord
    uint32_t seed = 7;
    float volume = 0.5f;
};
MusicRecipe MusicFromJson(const nlohmann::json& j);
// A seamless loop of bars * 4 beats.
ClipPtr SynthesizeMusic(const MusicRecipe& r, int sampleRate = 44100);
ClipPtr SynthesizeMusicLater(const MusicRecipe& r, int sampleRate = 44100);

}  // namespace engine::audio
