#pragma once
// Sound: clips, sources (one-shot or looping, volume, play, pause, stop, is-playing, length)
// and the mixer behind them. The device backend plays through SDL2_mixer; the null backend
// (headless runs, or no audio device) plays nothing but keeps time, so is-playing and clip
// lengths behave the same and game logic does not change.
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/limiter.h"
#include "engine/core/component.h"
#include "engine/core/scene.h"

namespace engine::audio {

struct AudioClip;
using ClipPtr = std::shared_ptr<AudioClip>;

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<int16_t> samples;  // mono; a clip made later has them once filled
    // Its length is known before its samples are made.
    size_t frames() const { return make_ ? frames_ : samples.size(); }
    float length() const { return sampleRate > 0 ? float(frames()) / float(sampleRate) : 0.f; }
    uint64_t id() const { return id_; }
    AudioClip();

    // A clip of `frames` samples that `make` writes when they are first needed: when it is
    // played, or filled beforehand. What `make` returns is cut or padded to `frames`, so the
    // length never changes.
    static ClipPtr Later(std::string name, int sampleRate, size_t frames, std::function<std::vector<int16_t>()> make);
    // Makes the samples of a clip made later, once (on the game's thread); any other clip is
    // left as it is.
    void Fill();
    bool filled() const { return !make_; }

private:
    uint64_t id_;
    size_t frames_ = 0;
    std::function<std::vector<int16_t>()> make_;
};

enum class Backend { Null, Device };

// The mix has two groups, each with its own volume: sound effects and music.
enum class Bus { Effects, Music };

class AudioSystem : public SceneSystem {
public:
    explicit AudioSystem(Scene* scene) : scene_(scene) {}
    ~AudioSystem() override;
    // The scene's audio system (null backend until opened on the device).
    static AudioSystem& Of(Scene& scene);
    // Device: opens SDL2_mixer; without a usable device it logs one line and stays null.
    // Returns whether the device backend is in use. Loops already playing are heard from then.
    bool Open(Backend backend);
    bool isNull() const { return !device_; }
    float masterVolume = 1.f;
    // A group's share of the mix (0..1), on top of each voice's own volume; playing voices
    // follow at once.
    void SetBusVolume(Bus bus, float volume);
    float BusVolume(Bus bus) const { return bus == Bus::Music ? musicVolume_ : effectsVolume_; }

    // Readies clips for the device on a worker thread (their samples in the device's format),
    // so their first play does not convert them on the game's thread. Does nothing headless,
    // and leaves out clips not filled yet (their first play fills and converts them).
    void Prepare(const std::vector<ClipPtr>& clips);

    // Voices, as sources use them. Ids are never reused. Playing a clip not filled yet fills it.
    int Play(const ClipPtr& clip, bool loop, float volume, Bus bus = Bus::Effects);
    void Stop(int voice);
    void Pause(int voice);
    void Resume(int voice);
    void SetVolume(int voice, float volume);
    bool IsPlaying(int voice) const;  // false when paused, stopped or finished
    bool IsPaused(int voice) const;
    float Time(int voice) const;      // seconds into the clip
    // What the mixer plays the voice at: its volume x its group's x the master volume (0..1).
    float MixVolume(int voice) const;
    void StopAll();
    int playingCount() const;

    void PostUpdate(float dt) override;

private:
    struct Voice {
        ClipPtr clip;
        Bus bus = Bus::Effects;
        bool loop = false;
        bool paused = false;
        float volume = 1.f;
        double elapsed = 0.0;
        int channel = -1;
    };
    const Voice* Find(int id) const;
    float Mixed(const Voice& v) const;
    void ApplyVolume(int id, const Voice& v);
    void* Chunk(const ClipPtr& clip);
    void StartOnDevice(int id, Voice& v);  // on a free channel, if any
    void CloseDevice();
    Scene* scene_;
    bool device_ = false;
    int nextId_ = 1;
    std::map<int, Voice> voices_;
    std::map<uint64_t, void*> chunks_;  // clip id -> Mix_Chunk
    std::map<uint64_t, std::future<std::vector<float>>> prepared_;  // clip id -> device samples
    std::map<uint64_t, std::vector<float>> chunkSamples_;                 // what prepared chunks play from
    int deviceRate_ = 0;
    std::vector<int> channelOwner_;
    float musicVolume_ = 1.f, effectsVolume_ = 1.f;
    std::unique_ptr<Limiter> limiter_;  // on the summed output, on the audio thread
};

// A sound source on a node. Stops when its node is disabled or destroyed.
class AudioSource : public Component {
public:
    ClipPtr clip;
    Bus bus = Bus::Effects;
    bool loop = false;
    float volume = 1.f;
    bool playOnAwake = false;
    bool mute = false;

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    bool isPaused() const;
    float time() const;
    void SetVolume(float v);
    // Plays a clip once alongside whatever this source plays.
    void PlayOneShot(const ClipPtr& c, float volumeScale = 1.f);

    void Awake() override;
    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

private:
    AudioSystem* System() const;
    int voice_ = 0;
};

}  // namespace engine::audio
