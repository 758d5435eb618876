/*
 * Computes sound effects and music as mono sample buffers from recipes, which can be read from
 * JSON. Synthesize sums one oscillator per chord note, while SynthesizeMusic lays pad, bass,
 * melody and drums bar by bar into one buffer; both hand their floats to ToClip for 16-bit
 * samples. Random values come from generators seeded by the recipe or the note's place, so the
 * same recipe gives the same sound each time. The Later forms wrap the same functions and share
 * their frame counts, so a clip's length is known before it is made.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace engine::audio {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// A xorshift generator. A state of 0 would stay 0 for good, which is why the music code sets the
// lowest bit of its seeds.
struct Rng {
    uint32_t s;
    float Next() {  // -1..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The low 24 bits, 0 to 16777215, divided by 8388608 and shifted down by 1, stay just
        // below 1.
        return float(s & 0xffffff) / float(0x800000) - 1.f;
    }
    // Maps -1..1 to 0..n-1: with n = 3, a draw of 0.2 becomes 0.6, then 1.8, and gives 1.
    int Int(int n) { return int((Next() * 0.5f + 0.5f) * float(n)) % std::max(1, n); }
};

// Phase counts cycles, not radians, and only its fraction matters. Duty is the high share of a
// square wave; noise ignores the phase and draws from rng.
float Osc(SoundRecipe::Wave w, float phase, float duty, Rng& rng) {
    float p = phase - std::floor(phase);
    switch (w) {
        case SoundRecipe::Wave::Sine: return std::sin(kTwoPi * p);
        case SoundRecipe::Wave::Square: return p < duty ? 1.f : -1.f;
        // Starts at 1, crosses 0 at a quarter cycle and reaches -1 at the half.
        case SoundRecipe::Wave::Triangle: return 4.f * std::abs(p - 0.5f) - 1.f;
        case SoundRecipe::Wave::Saw: return 2.f * p - 1.f;
        case SoundRecipe::Wave::Noise: return rng.Next();
    }
    return 0.f;
}

// Times are in seconds, and the release lies inside dur, scaling whatever level the earlier stages
// give. With dur 1, a 0.1, d 0.2, s 0.5 and r 0.4, the level is 0.75 at t = 0.2 and 0.25 at t =
// 0.8. The tiny minimums keep zero-length stages from dividing by zero.
float Envelope(float t, float dur, float a, float d, float s, float r) {
    if (t < 0.f || t >= dur) return 0.f;
    float env;
    if (t < a) env = t / std::max(a, 1e-5f);
    else if (t < a + d) env = 1.f - (1.f - s) * (t - a) / std::max(d, 1e-5f);
    else env = s;
    float relStart = dur - r;
    if (t > relStart) env *= std::max(0.f, (dur - t) / std::max(r, 1e-5f));
    return env;
}

// Semitones to a frequency ratio: 12 gives 2, -12 gives 0.5.
float Semis(float st) { return std::pow(2.f, st / 12.f); }

// How many samples each kind of clip has, for the clips made now and those made later alike.
size_t EffectFrames(const SoundRecipe& r, int sr) { return size_t(std::clamp(r.duration, 0.01f, 30.f) * float(sr)); }
float Beat(const MusicRecipe& m) { return 60.f / std::clamp(m.bpm, 40.f, 240.f); }
// Four beats a bar: 8 bars at 120 bpm are 32 beats of 0.5 s, so 16 s or 705600 frames at 44100.
size_t MusicFrames(const MusicRecipe& m, int sr) { return size_t(float(std::clamp(m.bars, 1, 64) * 4) * Beat(m) * float(sr)); }

ClipPtr ToClip(const std::string& name, const std::vector<float>& buf, int sr) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->sampleRate = sr;
    c->samples.resize(buf.size());
    // Clamped before the cast, since a float outside the int16_t range has no defined conversion.
    // Full scale maps to 32000, a little under the type's limit.
    for (size_t i = 0; i < buf.size(); ++i) c->samples[i] = int16_t(std::clamp(buf[i], -1.f, 1.f) * 32000.f);
    return c;
}

SoundRecipe::Wave WaveFromName(const std::string& s, SoundRecipe::Wave def) {
    if (s == "sine") return SoundRecipe::Wave::Sine;
    if (s == "square") return SoundRecipe::Wave::Square;
    if (s == "triangle") return SoundRecipe::Wave::Triangle;
    if (s == "saw") return SoundRecipe::Wave::Saw;
    if (s == "noise") return SoundRecipe::Wave::Noise;
    return def;
}

// A missing key or a value of the wrong type leaves out at its default, because get throws before
// the assignment happens.
template <typename T> void Read(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    try {
        out = it->template get<T>();
    } catch (const nlohmann::json::exception&) {
    }
}

}  // namespace

SoundRecipe RecipeFromJson(const nlohmann::json& j) {
    SoundRecipe r;
    if (!j.is_object()) return r;
    Read(j, "name", r.name);
    std::string wave;
    Read(j, "wave", wave);
    r.wave = WaveFromName(wave, r.wave);
    Read(j, "duration", r.duration);
    Read(j, "frequency", r.frequency);
    Read(j, "frequencyEnd", r.frequencyEnd);
    Read(j, "attack", r.attack);
    Read(j, "decay", r.decay);
    Read(j, "sustain", r.sustain);
    Read(j, "release", r.release);
    Read(j, "volume", r.volume);
    Read(j, "noise", r.noise);
    Read(j, "duty", r.duty);
    Read(j, "chord", r.chord);
    Read(j, "arpeggio", r.arpeggio);
    Read(j, "stepTime", r.stepTime);
    Read(j, "vibratoRate", r.vibratoRate);
    Read(j, "vibratoDepth", r.vibratoDepth);
    r.duration = std::clamp(r.duration, 0.01f, 30.f);
    // Synthesize makes one voice per chord entry, so an empty chord would be silent; a single 0
    // plays the plain note.
    if (r.chord.empty()) r.chord = {0.f};
    return r;
}

// Clamps the duration again, since a recipe built in code has not been through RecipeFromJson.
ClipPtr Synthesize(const SoundRecipe& r, int sr) {
    const float dur = std::clamp(r.duration, 0.01f, 30.f);
    const size_t n = EffectFrames(r, sr);
    std::vector<float> buf(n, 0.f);
    Rng rng{0x1234567u + uint32_t(r.frequency)};
    // Both ends of the glide must be above 0 for the ratio and power below; without an end
    // frequency the pitch holds.
    const float f0 = std::max(r.frequency, 1.f), f1 = r.frequencyEnd > 0.f ? r.frequencyEnd : f0;
    // Dividing by the square root of the voice count keeps chords near the loudness of one note:
    // four voices play at half gain each.
    const float gain = r.volume / std::sqrt(float(std::max<size_t>(1, r.chord.size())));
    for (float voiceOffset : r.chord) {
        float phase = 0.f;
        for (size_t i = 0; i < n; ++i) {
            float t = float(i) / float(sr);
            float k = t / dur;
            // The glide is even in pitch, not in hertz: from 400 to 100 Hz it passes 200 Hz
            // halfway.
            float f = f0 * std::pow(f1 / f0, k) * Semis(voiceOffset);
            if (!r.arpeggio.empty()) {
                // With a stepTime of 0.1 and three steps, t = 0.35 is step 3, which wraps to the
                // first entry.
                size_t step = size_t(t / std::max(r.stepTime, 1e-3f)) % r.arpeggio.size();
                f *= Semis(r.arpeggio[step]);
            }
            if (r.vibratoRate > 0.f) f *= Semis(r.vibratoDepth * std::sin(kTwoPi * r.vibratoRate * t));
            // Phase is summed sample by sample rather than taken as f * t, so a change of pitch
            // bends the wave without a jump.
            phase += f / float(sr);
            float s = Osc(r.wave, phase, r.duty, rng);
            if (r.noise > 0.f) s = s * (1.f - r.noise) + rng.Next() * r.noise;
            buf[i] += s * gain * Envelope(t, dur, r.attack, r.decay, r.sustain, r.release);
        }
    }
    return ToClip(r.name, buf, sr);
}

MusicRecipe MusicFromJson(const nlohmann::json& j) {
    MusicRecipe m;
    if (!j.is_object()) return m;
    Read(j, "name", m.name);
    Read(j, "bpm", m.bpm);
    Read(j, "bars", m.bars);
    Read(j, "rootNote", m.rootNote);
    Read(j, "minor", m.minor);
    Read(j, "progression", m.progression);
    Read(j, "seed", m.seed);
    Read(j, "volume", m.volume);
    m.bpm = std::clamp(m.bpm, 40.f, 240.f);
    m.bars = std::clamp(m.bars, 1, 64);
    // SynthesizeMusic takes the bar number modulo the progression's size, so it needs at least one
    // entry.
    if (m.progression.empty()) m.progression = {0};
    return m;
}

ClipPtr SynthesizeMusic(const MusicRecipe& m, int sr) {
    const float beat = Beat(m);
    const int bars = std::clamp(m.bars, 1, 64);
    const size_t n = MusicFrames(m, sr);
    std::vector<float> buf(n, 0.f);
    static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = m.minor ? kMinor : kMajor;
    // MIDI note 69 is 440 Hz, and each 12 notes double it: 57 gives 220 Hz.
    auto noteHz = [](float midi) { return 440.f * std::pow(2.f, (midi - 69.f) / 12.f); };
    auto degree = [&](int d) {  // semitones above the root for a scale degree (any octave)
        // Rounds the octave down for negative degrees too. In major, degree 9 is 4 + 12 = 16
        // semitones and degree -1 is 11 - 12 = -1.
        int oct = d >= 0 ? d / 7 : (d - 6) / 7;
        return scale[((d % 7) + 7) % 7] + 12 * oct;
    };
    // Adds one note: a simple oscillator with a short envelope, starting at `start` seconds.
    auto note = [&](float midi, float start, float len, float vol, SoundRecipe::Wave w, float att, float rel) {
        Rng rng{uint32_t(midi * 1000.f + start * 10.f) | 1u};
        // A note running past the end of the buffer is cut there.
        size_t a = size_t(start * float(sr)), b = std::min(n, size_t((start + len) * float(sr)));
        float f = noteHz(midi), phase = 0.f;
        for (size_t i = a; i < b; ++i) {
            float t = float(i - a) / float(sr);
            phase += f / float(sr);
            buf[i] += Osc(w, phase, 0.5f, rng) * vol * Envelope(t, len, att, 0.05f, 0.7f, rel);
        }
    };
    Rng rng{m.seed | 1u};
    const float root = float(m.rootNote);
    for (int bar = 0; bar < bars; ++bar) {
        // The progression holds one scale degree per bar and repeats when the bars outnumber its
        // entries.
        int chordDeg = m.progression[size_t(bar) % m.progression.size()];
        float t0 = float(bar * 4) * beat;
        // Pad: the chord's three notes, soft.
        for (int k : {0, 2, 4}) note(root + float(degree(chordDeg + k)), t0, 4.f * beat, 0.06f, SoundRecipe::Wave::Triangle, 0.3f, 0.4f);
        // Bass on every beat.
        for (int b = 0; b < 4; ++b)
            note(root - 12.f + float(degree(chordDeg + (b == 2 ? 4 : 0))), t0 + float(b) * beat, beat * 0.9f, 0.16f, SoundRecipe::Wave::Sine, 0.01f, 0.1f);
        // Melody: eighth notes from the chord and scale, with rests.
        for (int e = 0; e < 8; ++e) {
            // Draws spread evenly over -1..1, so about a third of the eighths are rests.
            if (rng.Next() < -0.35f) continue;
            // Even eighths land on a chord note (0, 2 or 4 degrees up); odd ones may take any of
            // the seven degrees above the chord's.
            int d = chordDeg + (e % 2 == 0 ? 2 * rng.Int(3) : rng.Int(7));
            note(root + 12.f + float(degree(d)), t0 + float(e) * beat * 0.5f, beat * 0.45f, 0.07f, SoundRecipe::Wave::Square, 0.005f, 0.08f);
        }
        // Drums: kick on 1 and 3, hat on the off-beats.
        for (int b = 0; b < 4; ++b) {
            float tb = t0 + float(b) * beat;
            if (b % 2 == 0) {
                size_t a = size_t(tb * float(sr)), e = std::min(n, a + size_t(0.15f * float(sr)));
                float phase = 0.f;
                for (size_t i = a; i < e; ++i) {
                    float t = float(i - a) / float(sr);
                    // The kick's pitch drops from 165 Hz towards 45 Hz, and is near 89 Hz after
                    // 0.04 s.
                    phase += (120.f * std::exp(-t * 25.f) + 45.f) / float(sr);
                    buf[i] += std::sin(kTwoPi * phase) * 0.3f * std::exp(-t * 18.f);
                }
            }
            size_t a = size_t((tb + beat * 0.5f) * float(sr)), e = std::min(n, a + size_t(0.04f * float(sr)));
            // Seeded by the hit's position, so hats differ from one another yet repeat exactly on
            // the next run.
            Rng hr{uint32_t(a) | 1u};
            for (size_t i = a; i < e; ++i) buf[i] += hr.Next() * 0.05f * std::exp(-float(i - a) / float(sr) * 90.f);
        }
    }
    // The layers can add up past 1; tanh bends peaks smoothly into -1..1 and leaves quiet parts
    // almost straight. At volume 0.5, a sum of 0.2 stays about 0.197 and 2 becomes 0.964.
    for (auto& s : buf) s = std::tanh(s * m.volume * 2.f);
    // Fade the very ends a little so the loop point does not click.
    size_t fade = std::min<size_t>(n / 2, size_t(sr / 200));
    // At 44100 this covers 220 samples, or 5 ms, at each end, and brings the first and last
    // samples to 0. The limit of n / 2 keeps the two ramps from overlapping.
    for (size_t i = 0; i < fade; ++i) {
        float g = float(i) / float(fade);
        buf[i] *= g;
        buf[n - 1 - i] *= g;
    }
    return ToClip(m.name, buf, sr);
}

ClipPtr SynthesizeLater(const SoundRecipe& r, int sr) {
    // The recipe is captured by value, as the caller's may be gone when the clip is filled. The
    // move takes the samples from the temporary clip instead of copying them.
    return AudioClip::Later(r.name, sr, EffectFrames(r, sr), [r, sr] { return std::move(Synthesize(r, sr)->samples); });
}

ClipPtr SynthesizeMusicLater(const MusicRecipe& m, int sr) {
    return AudioClip::Later(m.name, sr, MusicFrames(m, sr), [m, sr] { return std::move(SynthesizeMusic(m, sr)->samples); });
}

}  // namespace engine::audio
