/*
 * Plays clips as numbered voices and keeps their time on the game side, so a voice starts, runs
 * and ends the same way with or without a sound device. AudioSource asks AudioSystem::Play for a
 * voice and keeps its id; Play fills the clip, and StartOnDevice turns it into a mixer chunk and
 * puts it on a free channel. PostUpdate advances each voice and drops finished ones. A channel can
 * pass to a newer voice while an older one still remembers it, so channel calls first check
 * channelOwner_. Open and CloseDevice can come at any point between plays, and voices outlive
 * both.
 */
#include "engine/audio/audio.h"

#include "engine/audio/limiter.h"

#include "engine/platform/engine_systems.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/node.h"

namespace engine::audio {

namespace {
// Ids start at 1 and key the chunk caches, so a cache entry does not depend on a clip's address.
std::atomic<uint64_t> g_clipIds{1};
constexpr int kChannels = 32;

// A 16-bit mono WAV file in memory, which SDL_mixer converts to the device format.
std::vector<uint8_t> Wav(const AudioClip& c) {
    // Two bytes a sample after a 44-byte header: 3 samples give 6 data bytes, a 50-byte file and a
    // RIFF size field of 42, which leaves out the first 8 bytes.
    uint32_t dataBytes = uint32_t(c.samples.size() * 2);
    std::vector<uint8_t> out(44 + dataBytes);
    // Writes byte by byte, low byte first, as WAV requires, whatever the byte order of the
    // machine.
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i)); };
    auto put16 = [&](size_t at, uint16_t v) { out[at] = uint8_t(v); out[at + 1] = uint8_t(v >> 8); };
    std::memcpy(&out[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&out[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, uint32_t(c.sampleRate));
    put32(28, uint32_t(c.sampleRate * 2));
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&out[36], "data", 4);
    put32(40, dataBytes);
    for (size_t i = 0; i < c.samples.size(); ++i) put16(44 + i * 2, uint16_t(c.samples[i]));
    return out;
}
}  // namespace

AudioClip::AudioClip() : id_(g_clipIds++) {}

ClipPtr AudioClip::Later(std::string name, int sampleRate, size_t frames, std::function<std::vector<int16_t>()> make) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->sampleRate = sampleRate;
    c->frames_ = frames;
    c->make_ = std::move(make);
    return c;
}

// make_ is cleared last and doubles as the "not filled" mark. The resize keeps frames() the same
// on both sides of that switch, since it then counts samples instead of reading frames_.
void AudioClip::Fill() {
    if (!make_) return;
    std::vector<int16_t> made = make_();
    made.resize(frames_);
    samples = std::move(made);
    make_ = nullptr;
}

// EnsureEngineSystems must leave an AudioSystem in the scene, because the second lookup is
// dereferenced straight away.
AudioSystem& AudioSystem::Of(Scene& scene) {
    if (auto* a = scene.GetSystem<AudioSystem>()) return *a;
    EnsureEngineSystems(scene);
    return *scene.GetSystem<AudioSystem>();
}

AudioSystem::~AudioSystem() { CloseDevice(); }

namespace {
// The summed output, before it goes to the device. The mixer sums channels in floating point
// (no clipping there), so the limiter sees the true sum and keeps it inside full scale.
void LimitOutput(void* limiter, Uint8* stream, int bytes) {
    // A stereo float frame is 8 bytes, so a buffer of 8192 bytes holds 1024 frames.
    static_cast<Limiter*>(limiter)->Process(reinterpret_cast<float*>(stream), bytes / int(sizeof(float) * 2));
}
}  // namespace

// Asking for the null backend closes an open device; asking for the device twice keeps the first
// one. Each failure undoes what was started before it and leaves device_ false, so voices go on
// silently.
bool AudioSystem::Open(Backend backend) {
    if (backend == Backend::Null) {
        CloseDevice();
        return false;
    }
    if (device_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::Warn("no audio device ({}); sound is off", SDL_GetError());
        return false;
    }
    // Floating-point stereo: channels add up without clipping, and the limiter has the last word.
    if (Mix_OpenAudio(44100, AUDIO_F32SYS, 2, 1024) != 0) {
        log::Warn("no audio device ({}); sound is off", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (format == AUDIO_F32SYS && channels == 2) {
        // Set only when the output is float stereo. Otherwise it stays 0, which turns Prepare off,
        // since its samples would not fit the device.
        deviceRate_ = rate;
        limiter_ = std::make_unique<Limiter>(rate, channels);
        // From here the audio thread uses the limiter through a raw pointer, so it must live until
        // CloseDevice has unhooked it.
        Mix_SetPostMix(LimitOutput, limiter_.get());
    } else {
        log::Warn("audio output is not floating-point stereo; loud moments may clip");
    }
    Mix_AllocateChannels(kChannels);
    // Owner 0 means a free channel, as voice ids start at 1. The table must be sized before any
    // StartOnDevice call writes to it.
    channelOwner_.assign(kChannels, 0);
    device_ = true;
    // Loops started before the device opened (music that began while the sound was still being
    // set up) are heard from here, from their start; other voices keep only their timing.
    for (auto& [id, v] : voices_) {
        if (!v.loop) continue;
        StartOnDevice(id, v);
        // A paused loop still takes a channel, so that a later Resume has something to continue.
        if (v.paused && v.channel >= 0) Mix_Pause(v.channel);
    }
    return true;
}

// The order matters: channels are halted before their chunks are freed, chunks go before the
// sample buffers they play from, and the limiter goes after the mixer has let go of it. Clearing
// prepared_ waits for conversions still running, as futures from std::async block when destroyed.
void AudioSystem::CloseDevice() {
    if (!device_) return;
    Mix_HaltChannel(-1);
    Mix_SetPostMix(nullptr, nullptr);
    for (auto& [id, chunk] : chunks_) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
    chunks_.clear();
    chunkSamples_.clear();
    prepared_.clear();
    deviceRate_ = 0;
    Mix_CloseAudio();
    limiter_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = false;
    // Voices stay and keep counting time; without a channel they make no more device calls.
    for (auto& [id, v] : voices_) v.channel = -1;
}

void AudioSystem::Prepare(const std::vector<ClipPtr>& clips) {
    if (!device_ || deviceRate_ <= 0) return;
    for (const ClipPtr& c : clips) {
        // The conversion does not resample, so only clips at the device's own rate qualify.
        // Unfilled clips are skipped because Fill belongs to the game's thread.
        if (!c || !c->filled() || c->sampleRate != deviceRate_ || chunks_.count(c->id()) || prepared_.count(c->id())) continue;
        // The task holds its own reference to the clip, so the samples outlive a caller that drops
        // it.
        prepared_[c->id()] = std::async(std::launch::async, [c] {
            std::vector<float> out(c->samples.size() * 2);
            // Each mono sample goes to both channels, scaled to -1..1: 16384 becomes 0.5 left and
            // right.
            for (size_t i = 0; i < c->samples.size(); ++i) out[2 * i] = out[2 * i + 1] = float(c->samples[i]) / 32768.f;
            return out;
        });
    }
}

// Returns the clip's cached chunk, or builds it from prepared samples or else through a WAV image.
// A failure is cached as null too, so it is logged once and not tried again. As the chunk is kept,
// later changes to the clip's samples are not heard.
void* AudioSystem::Chunk(const ClipPtr& clip) {
    auto it = chunks_.find(clip->id());
    if (it != chunks_.end()) return it->second;
    if (auto p = prepared_.find(clip->id()); p != prepared_.end()) {
        // Samples already in the device's format: played from memory as they are.
        auto& samples = chunkSamples_[clip->id()] = p->second.get();
        prepared_.erase(p);
        Mix_Chunk* c = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(samples.data()), Uint32(samples.size() * sizeof(float)));
        if (!c) log::Warn("cannot load clip '{}': {}", clip->name, Mix_GetError());
        chunks_[clip->id()] = c;
        return c;
    }
    auto wav = Wav(*clip);
    // The mixer converts into its own buffer and closes the stream (the final 1), so the local WAV
    // bytes may go when this returns.
    Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
    if (!c) log::Warn("cannot load clip '{}': {}", clip->name, Mix_GetError());
    chunks_[clip->id()] = c;
    return c;
}

const AudioSystem::Voice* AudioSystem::Find(int id) const {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
}

// A voice at 0.8 in a group at 0.5 with the master at 1 gives 0.4, which the mixer gets as 51 of
// 128.
float AudioSystem::Mixed(const Voice& v) const { return std::clamp(v.volume * BusVolume(v.bus) * masterVolume, 0.f, 1.f); }

float AudioSystem::MixVolume(int id) const {
    const Voice* v = Find(id);
    return v ? Mixed(*v) : 0.f;
}

void AudioSystem::ApplyVolume(int id, const Voice& v) {
    int ch = v.channel;
    if (device_ && ch >= 0 && channelOwner_[size_t(ch)] == id) Mix_Volume(ch, int(std::lround(Mixed(v) * MIX_MAX_VOLUME)));
}

void AudioSystem::SetBusVolume(Bus bus, float volume) {
    (bus == Bus::Music ? musicVolume_ : effectsVolume_) = std::clamp(volume, 0.f, 1.f);
    for (auto& [id, v] : voices_)
        if (v.bus == bus) ApplyVolume(id, v);
}

// Returns 0, never a valid voice id, when there is nothing to play. The clip is filled before
// StartOnDevice reads its samples, and the voice is stored afterwards so that the map keeps the
// channel it was given.
int AudioSystem::Play(const ClipPtr& clip, bool loop, float volume, Bus bus) {
    if (!clip || clip->frames() == 0) return 0;
    clip->Fill();
    int id = nextId_++;
    Voice v;
    v.clip = clip;
    v.bus = bus;
    v.loop = loop;
    v.volume = volume;
    if (device_) StartOnDevice(id, v);
    voices_[id] = v;
    return id;
}

void AudioSystem::StartOnDevice(int id, Voice& v) {
    auto* chunk = static_cast<Mix_Chunk*>(Chunk(v.clip));
    // With no chunk or no free channel, v.channel stays -1 and the voice runs on time alone.
    if (!chunk) return;
    // Volume first: a channel must not start at the last voice's volume.
    int ch = Mix_GroupAvailable(-1);  // -1 when all are busy: the effect is not heard
    if (ch >= 0 && ch < kChannels) {
        Mix_Volume(ch, int(std::lround(Mixed(v) * MIX_MAX_VOLUME)));
        // -1 repeats the chunk endlessly; 0 plays it once.
        ch = Mix_PlayChannel(ch, chunk, v.loop ? -1 : 0);
    }
    if (ch >= 0 && ch < kChannels) {
        v.channel = ch;
        channelOwner_[size_t(ch)] = id;
    }
}

void AudioSystem::Stop(int id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    int ch = it->second.channel;
    // If voice 5 has ended and voice 9 now plays on its channel, the owner is 9, so stopping 5
    // must leave the channel alone.
    if (device_ && ch >= 0 && channelOwner_[size_t(ch)] == id) {
        Mix_HaltChannel(ch);
        channelOwner_[size_t(ch)] = 0;
    }
    voices_.erase(it);
}

void AudioSystem::Pause(int id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    it->second.paused = true;
    int ch = it->second.channel;
    if (device_ && ch >= 0 && channelOwner_[size_t(ch)] == id) Mix_Pause(ch);
}

void AudioSystem::Resume(int id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    it->second.paused = false;
    int ch = it->second.channel;
    if (device_ && ch >= 0 && channelOwner_[size_t(ch)] == id) Mix_Resume(ch);
}

void AudioSystem::SetVolume(int id, float volume) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    ApplyVolume(id, it->second);
}

bool AudioSystem::IsPaused(int id) const {
    const Voice* v = Find(id);
    return v && v->paused;
}

bool AudioSystem::IsPlaying(int id) const {
    const Voice* v = Find(id);
    if (!v || v->paused) return false;
    // The end comes from counted time, not from the mixer, so it is the same without a device.
    if (!v->loop && v->elapsed >= double(v->clip->length())) return false;
    return true;
}

float AudioSystem::Time(int id) const {
    const Voice* v = Find(id);
    if (!v) return 0.f;
    // The small floor keeps fmod away from a zero length. With a 2 second clip and 5 seconds
    // elapsed, a loop reads 1 and a one-shot reads 2.
    double len = std::max(1e-6, double(v->clip->length()));
    return float(v->loop ? std::fmod(v->elapsed, len) : std::min(v->elapsed, len));
}

void AudioSystem::StopAll() {
    // Stop erases from voices_, so the ids are gathered first rather than erasing under the
    // iteration.
    std::vector<int> ids;
    for (auto& [id, v] : voices_) ids.push_back(id);
    for (int id : ids) Stop(id);
}

int AudioSystem::playingCount() const {
    int n = 0;
    for (auto& [id, v] : voices_) n += IsPlaying(id) ? 1 : 0;
    return n;
}

void AudioSystem::PostUpdate(float) {
    // Sound runs in real time: unscaled frame time, also while the game is paused.
    double dt = scene_ ? scene_->time.unscaledDeltaTime : 0.0;
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (!v.paused) v.elapsed += dt;
        // A one-shot is kept half a second past its length, though IsPlaying is already false by
        // then. Paused voices and loops are not dropped here.
        if (!v.loop && !v.paused && v.elapsed >= double(v.clip->length()) + 0.5) {
            if (device_ && v.channel >= 0 && channelOwner_[size_t(v.channel)] == it->first) channelOwner_[size_t(v.channel)] = 0;
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- AudioSource ----

AudioSystem* AudioSource::System() const {
    Scene* s = node() ? node()->scene() : nullptr;
    return s ? &AudioSystem::Of(*s) : nullptr;
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    auto* sys = System();
    if (!sys) return;
    if (voice_) sys->Stop(voice_);
    // A muted source still gets a voice, at volume 0, so its timing and isPlaying work as usual.
    voice_ = clip ? sys->Play(clip, loop, mute ? 0.f : volume, bus) : 0;
}

void AudioSource::Stop() {
    // The voice may have been dropped by PostUpdate already; ids are not reused, so the call then
    // finds nothing.
    if (auto* sys = System(); sys && voice_) sys->Stop(voice_);
    voice_ = 0;
}

void AudioSource::Pause() {
    if (auto* sys = System(); sys && voice_) sys->Pause(voice_);
}

void AudioSource::UnPause() {
    if (auto* sys = System(); sys && voice_) sys->Resume(voice_);
}

bool AudioSource::isPlaying() const {
    auto* sys = System();
    return sys && voice_ && sys->IsPlaying(voice_);
}

bool AudioSource::isPaused() const {
    auto* sys = System();
    return sys && voice_ && sys->IsPaused(voice_);
}

float AudioSource::time() const {
    auto* sys = System();
    return sys && voice_ ? sys->Time(voice_) : 0.f;
}

void AudioSource::SetVolume(float v) {
    // The wanted volume is remembered even while muted; only the voice is given 0.
    volume = v;
    if (auto* sys = System(); sys && voice_) sys->SetVolume(voice_, mute ? 0.f : v);
}

void AudioSource::PlayOneShot(const ClipPtr& c, float volumeScale) {
    // The voice id is not kept, so Stop and Pause on this source do not reach a one-shot.
    if (auto* sys = System(); sys && c) sys->Play(c, false, mute ? 0.f : volume * volumeScale, bus);
}

}  // namespace engine::audio
