#pragma once
// The game's sounds: effect clips and music loops synthesised from the recipes of sounds.json,
// kept by name.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

struct SoundBank {
    std::vector<engine::audio::ClipPtr> effects;  // in file order; each clip named as callers play it
    std::vector<engine::audio::ClipPtr> music;
    // The two groups' shares of the mix (0..1): effects are quieter than their clips so that
    // they sit with the music and leave room when several overlap.
    float musicVolume = 1.f;
    float effectsVolume = 1.f;
    // The clip of that name, or null.
    engine::audio::ClipPtr FindEffect(const std::string& name) const;
    engine::audio::ClipPtr FindMusic(const std::string& name) const;
};

// When the clips' samples are made: all now (each on a thread of its own), or each when it is
// first played or filled (engine::audio::AudioClip::Later); the samples are the same.
enum class SynthesisTime { Now, Later };

// Reads the recipes and synthesises every clip; a missing or malformed field throws
// content::ContentError naming the file and the field, as does a name used twice.
SoundBank LoadSounds(const std::filesystem::path& file, int sampleRate = 44100, SynthesisTime when = SynthesisTime::Now);
