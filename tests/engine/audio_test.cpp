// Sources, clip lengths and source reuse on the null backend; synthesis; device fallback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <SDL2/SDL_mixer.h>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/node.h"
#include "tests/support/harness.h"

using namespace engine;
using namespace engine::audio;

namespace {

ClipPtr Beep(float seconds) {
    SoundRecipe r;
    r.name = "Beep";
    r.duration = seconds;
    return Synthesize(r);
}

// The game's pattern: reuse the first source that is not playing, else add one.
AudioSource* FreeSource(std::vector<AudioSource*>& pool, Scene& s) {
    // The caller has to start the source before asking again, or the same one is handed out twice.
    // A paused source also counts as free, since isPlaying is false for it.
    for (auto* src : pool)
        if (!src->isPlaying()) return src;
    pool.push_back(s.CreateNode("Source")->AddComponent<AudioSource>());
    return pool.back();
}

TEST(Audio, NullBackendKeepsTimeSoSourcesFinishAfterTheirClipLength) {
    testing_support::TestScene ts;
    auto& sys = AudioSystem::Of(ts.scene());
    // The timings below hold only while stepping the scene is what moves playback on, so a real
    // device here ends the test.
    ASSERT_TRUE(sys.isNull());
    ClipPtr clip = Beep(0.5f);
    EXPECT_NEAR(clip->length(), 0.5f, 1e-4f);

    auto* once = ts->CreateNode("Once")->AddComponent<AudioSource>();
    auto* looped = ts->CreateNode("Loop")->AddComponent<AudioSource>();
    once->clip = looped->clip = clip;
    looped->loop = true;
    once->Play();
    looped->Play();
    ts.StepSeconds(0.25f);
    EXPECT_TRUE(once->isPlaying());
    EXPECT_NEAR(once->time(), 0.25f, 0.02f);

    once->Pause();
    ts.StepSeconds(0.5f);  // paused time does not count
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(once->isPaused());
    // The clip has played 0.25 s so far. Another 0.2 s makes 0.45, still inside its 0.5 s, and 0.1
    // s more makes 0.55, past the end. Had the pause counted, it would have been over before the
    // first of these checks.
    once->UnPause();
    ts.StepSeconds(0.2f);
    EXPECT_TRUE(once->isPlaying());
    ts.StepSeconds(0.1f);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(looped->isPlaying());
    // The loop was never paused, so 1.05 s have passed for it. Its time must have wrapped round at
    // the clip's length and not grown past it.
    EXPECT_LT(looped->time(), 0.5f);

    looped->Stop();
    EXPECT_FALSE(looped->isPlaying());
    once->Play();  // plays again from the start
    EXPECT_TRUE(once->isPlaying());
    EXPECT_NEAR(once->time(), 0.f, 1e-6f);

    once->node()->SetActive(false);  // a disabled source stops
    EXPECT_FALSE(once->isPlaying());
}

TEST(Audio, OverlappingEffectsReuseIdleSourcesAndAddOnlyWhenAllAreBusy) {
    testing_support::TestScene ts;
    ClipPtr clip = Beep(0.3f);
    std::vector<AudioSource*> pool{ts->CreateNode("Template")->AddComponent<AudioSource>()};
    // The first round takes the template and the next two find everything busy and add one each,
    // which makes three. After 0.4 s the 0.3 s clips are over, so the second set of rounds must
    // get by with those three.
    for (int i = 0; i < 3; ++i) {
        AudioSource* s = FreeSource(pool, ts.scene());
        s->clip = clip;
        s->Play();
    }
    EXPECT_EQ(pool.size(), 3u);
    ts.StepSeconds(0.4f);
    for (int i = 0; i < 3; ++i) {
        AudioSource* s = FreeSource(pool, ts.scene());
        s->clip = clip;
        s->Play();
    }
    EXPECT_EQ(pool.size(), 3u);  // all three were free again
    EXPECT_EQ(AudioSystem::Of(ts.scene()).playingCount(), 3);
}

TEST(Audio, SynthesisIsDeterministicAndMusicLoopsWholeBars) {
    SoundRecipe r = RecipeFromJson(nlohmann::json::parse(R"({"name":"Pop","wave":"square","duration":0.25,
        "frequency":600,"frequencyEnd":200,"chord":[0,4,7],"volume":"loud","noise":0.2})"));
    EXPECT_EQ(r.name, "Pop");
    EXPECT_EQ(r.wave, SoundRecipe::Wave::Square);
    EXPECT_FLOAT_EQ(r.volume, SoundRecipe{}.volume);  // a bad value keeps the default
    ClipPtr a = Synthesize(r), b = Synthesize(r);
    // A quarter of a second at 44100 samples a second is 11025 samples.
    EXPECT_EQ(a->samples.size(), size_t(0.25f * 44100));
    EXPECT_EQ(a->samples, b->samples);
    int peak = 0;
    for (auto v : a->samples) peak = std::max(peak, std::abs(int(v)));
    // Two silent clips would also be equal, so the peak shows that there is something to hear.
    EXPECT_GT(peak, 3000);
    EXPECT_LT(std::abs(int(a->samples.back())), 100);  // released to silence, no click

    MusicRecipe m;
    m.bpm = 120.f;
    m.bars = 4;
    ClipPtr music = SynthesizeMusic(m);
    // At 120 beats a minute a beat lasts 0.5 s, so 4 bars of 4 beats come to 8 s.
    EXPECT_NEAR(music->length(), 4 * 4 * 0.5f, 1e-3f);
    EXPECT_EQ(music->name, "BG1");
    // Nothing but the seed changes, so a different tune can only come from it.
    m.seed = 99;
    EXPECT_NE(SynthesizeMusic(m)->samples, music->samples);
}

TEST(Audio, DeviceBackendFallsBackToNullWithoutADevice) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied at once, because setenv may overwrite the memory that getenv pointed to.
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        // The inner block ends the scene and its audio before the environment is put back. The log
        // capture is declared first, so it is destroyed last and still listens while the scene
        // goes down.
        testing_support::LogCapture logs;
        testing_support::TestScene ts;
        auto& sys = AudioSystem::Of(ts.scene());
        EXPECT_FALSE(sys.Open(Backend::Device));
        EXPECT_TRUE(sys.isNull());
        EXPECT_EQ(logs.Count("no audio device"), 1);
        auto* src = ts->CreateNode("S")->AddComponent<AudioSource>();
        src->clip = Beep(0.2f);
        src->Play();
        // A failed Open must leave a working null backend behind, so game code can play sounds
        // without asking whether there is a device.
        EXPECT_TRUE(src->isPlaying());
    }
    if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
}

TEST(Audio, DummyDeviceReportsTheSameStateAsTheNullBackend) {
    // The final 0 keeps a driver that is already set in the environment; SDL's dummy driver, which
    // needs no sound hardware, is only the default.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing_support::TestScene ts;
    auto& sys = AudioSystem::Of(ts.scene());
    if (!sys.Open(Backend::Device)) GTEST_SKIP() << "no audio driver";
    auto* src = ts->CreateNode("S")->AddComponent<AudioSource>();
    src->clip = Beep(0.2f);
    src->Play();
    // The clip lasts 0.2 s: at 0.1 s it is still playing, and at 0.25 s it has ended, as on the
    // null backend.
    ts.StepSeconds(0.1f);
    EXPECT_TRUE(src->isPlaying());
    ts.StepSeconds(0.15f);
    EXPECT_FALSE(src->isPlaying());
}

}  // namespace

namespace {

// Makes interleaved stereo with the same value in both channels: frame i fills entries 2i and 2i +
// 1, so the vector holds twice as many values as frames.
std::vector<float> Sine(float amp, float hz, int frames, int rate = 44100) {
    std::vector<float> v(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) v[size_t(i) * 2] = v[size_t(i) * 2 + 1] = amp * std::sin(6.2831853f * hz * float(i) / float(rate));
    return v;
}

// `from` is an index into the values, not a frame number; in stereo, frame f starts at 2f.
float PeakOf(const std::vector<float>& v, size_t from = 0) {
    float p = 0.f;
    for (size_t i = from; i < v.size(); ++i) p = std::max(p, std::abs(v[i]));
    return p;
}

}  // namespace

TEST(AudioLimiter, QuietSoundPassesUnchangedAndLoudSumsNeverReachFullScale) {
    Limiter quiet(44100, 2);
    auto in = Sine(0.5f, 440.f, 4410), out = in;
    quiet.Process(out.data(), 4410);
    // The search compares input frame 100, at index 200, with the output 0, 1, 2 and more frames
    // later until the two agree. Reaching 200 means that no delay fits, and the check after the
    // loop stops the test.
    int lag = 0;  // the same wave comes out a look-ahead later
    float worst = 0.f;
    while (lag < 200 && std::abs(out[size_t(lag) * 2 + 200] - in[200]) > 1e-6f) ++lag;
    ASSERT_LT(lag, 200);
    // With the delay known, the whole wave is compared. The last `lag` input frames are left out,
    // as they have not come out of the limiter yet.
    for (size_t i = 0; i + size_t(lag) * 2 < in.size(); ++i) worst = std::max(worst, std::abs(out[i + size_t(lag) * 2] - in[i]));
    EXPECT_LT(worst, 1e-6f);
    EXPECT_FLOAT_EQ(quiet.gain(), 1.f);

    // Four loud effects on top of each other: a sum far past full scale, starting at once.
    Limiter lim(44100, 2);
    std::vector<float> sum(size_t(8820) * 2, 0.f);
    for (float hz : {300.f, 450.f, 610.f, 820.f}) {
        auto s = Sine(0.7f, hz, 8820);
        for (size_t i = 0; i < sum.size(); ++i) sum[i] += s[i];
    }
    // Four waves of 0.7 could reach 2.8 together. This makes sure they really add up to far more
    // than full scale, or the limit below would prove nothing.
    ASSERT_GT(PeakOf(sum), 2.f);
    // The limiter carries its delay and gain from one call to the next, so the ceiling has to hold
    // across the seam as well. The second block starts at 4410 * 2 because each frame is two
    // values.
    lim.Process(sum.data(), 4410);  // in two blocks, as the device asks
    lim.Process(sum.data() + 4410 * 2, 4410);
    EXPECT_LE(PeakOf(sum), lim.ceiling());
    EXPECT_GT(PeakOf(sum), lim.ceiling() * 0.9f);  // limited, not silenced

    // Afterwards the gain comes back up.
    auto after = Sine(0.3f, 440.f, 22050);
    lim.Process(after.data(), 22050);
    EXPECT_GT(lim.gain(), 0.99f);
    // Only the second half is measured, from 0.25 s on, to give the gain time to recover from the
    // loud part.
    EXPECT_NEAR(PeakOf(after, after.size() / 2), 0.3f, 0.01f);
}

TEST(Audio, MusicAndEffectsEachHaveTheirShareOfTheMix) {
    testing_support::TestScene ts;
    auto& sys = AudioSystem::Of(ts.scene());
    EXPECT_EQ(ts->CreateNode("Fx")->AddComponent<AudioSource>()->bus, Bus::Effects);
    ClipPtr clip = Beep(2.f);
    sys.SetBusVolume(Bus::Effects, 0.4f);
    int fxVoice = sys.Play(clip, false, 1.f, Bus::Effects);
    int musicVoice = sys.Play(clip, true, 0.5f, Bus::Music);
    // A voice's mix volume is its own volume times its bus's share: 1 * 0.4 for the effect. The
    // music's 0.5 comes out whole because its bus has not been turned down yet; with a share of
    // 0.6 it becomes 0.3.
    EXPECT_FLOAT_EQ(sys.MixVolume(fxVoice), 0.4f);
    EXPECT_FLOAT_EQ(sys.MixVolume(musicVoice), 0.5f);
    sys.SetBusVolume(Bus::Music, 0.6f);  // playing voices follow
    EXPECT_FLOAT_EQ(sys.MixVolume(musicVoice), 0.3f);
    EXPECT_FLOAT_EQ(sys.MixVolume(fxVoice), 0.4f);
    sys.SetBusVolume(Bus::Effects, 3.f);
    EXPECT_FLOAT_EQ(sys.BusVolume(Bus::Effects), 1.f);  // a share is at most the whole
}

// Clips made later: known length before their samples exist, the same samples as clips made at
// once, and made exactly once, by whichever asks first (a play or a fill).
TEST(AudioLater, APlayedClipIsFilledWithTheSamplesOfOneMadeAtOnce) {
    SoundRecipe r = RecipeFromJson(nlohmann::json::parse(R"({"name":"Buzz","wave":"saw","duration":0.37,
        "frequency":330,"frequencyEnd":660,"chord":[0,7],"arpeggio":[0,3,5],"noise":0.1,"vibratoRate":6,"vibratoDepth":0.4})"));
    MusicRecipe m;
    // A beat here is 44100 * 60 / 97, about 27278.35 samples, so any difference in rounding
    // between the promised length and the finished samples would show.
    m.bpm = 97.f;  // not a whole number of samples a beat
    m.bars = 3;
    m.minor = true;
    // Each pair holds the same recipe made at once and made later. The second pair uses another
    // sample rate, so a rate lost on the later path is caught.
    const std::pair<ClipPtr, ClipPtr> cases[] = {{Synthesize(r), SynthesizeLater(r)}, {Synthesize(r, 22050), SynthesizeLater(r, 22050)},
                                                 {SynthesizeMusic(m), SynthesizeMusicLater(m)}};
    for (const auto& [now, later] : cases) {
        SCOPED_TRACE(now->name + " at " + std::to_string(now->sampleRate));
        testing_support::TestScene ts;
        EXPECT_FALSE(later->filled());
        EXPECT_TRUE(later->samples.empty());
        EXPECT_EQ(later->name, now->name);
        EXPECT_EQ(later->sampleRate, now->sampleRate);
        // The frame count has to be right while samples is still empty, as length() and the end of
        // playback are worked out without them.
        EXPECT_EQ(later->frames(), now->samples.size());
        EXPECT_FLOAT_EQ(later->length(), now->length());

        auto* src = ts->CreateNode("S")->AddComponent<AudioSource>();
        src->clip = later;
        // Play makes the samples before it returns; no time is stepped before they are checked.
        src->Play();
        EXPECT_TRUE(src->isPlaying());
        ASSERT_TRUE(later->filled());
        EXPECT_EQ(later->samples, now->samples);
        EXPECT_FLOAT_EQ(later->length(), now->length());
    }
}

TEST(AudioLater, AClipIsMadeOnceAndKeepsTheLengthItPromised) {
    int made = 0;
    // Promises 500 frames at 1000 a second, which is 0.5 s. The maker counts its runs through a
    // reference, so each check of `made` shows whether the last step ran it.
    ClipPtr clip = AudioClip::Later("Tick", 1000, 500, [&made] {
        ++made;
        return std::vector<int16_t>(700, 42);  // more than promised: cut to the length
    });
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    EXPECT_EQ(made, 0);
    testing_support::TestScene ts;
    auto& sys = AudioSystem::Of(ts.scene());
    sys.Prepare({clip});  // preparing leaves an unfilled clip to its first play
    EXPECT_EQ(made, 0);
    int first = sys.Play(clip, false, 1.f);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(clip->samples, std::vector<int16_t>(500, 42));
    // 0.3 s is inside the promised 0.5 s and 0.55 s is past it. The 700 samples the maker returned
    // would have lasted 0.7 s, so the end follows the promise.
    ts.StepSeconds(0.3f);
    EXPECT_TRUE(sys.IsPlaying(first));
    ts.StepSeconds(0.25f);
    EXPECT_FALSE(sys.IsPlaying(first));  // over after its 0.5 s, as promised before it was made
    // Neither a second play nor a direct Fill runs the maker again once the samples are there.
    sys.Play(clip, true, 1.f);
    clip->Fill();
    EXPECT_EQ(made, 1);

    // 10 samples are made for 300 promised, so index 9 is the last real one and 10 the first of
    // the padding. The second Fill must change nothing.
    ClipPtr shorter = AudioClip::Later("Short", 1000, 300, [] { return std::vector<int16_t>(10, 7); });
    shorter->Fill();
    shorter->Fill();
    ASSERT_EQ(shorter->samples.size(), 300u);  // padded with silence
    EXPECT_EQ(shorter->samples[9], 7);
    EXPECT_EQ(shorter->samples[10], 0);

    // A clip whose making fails stays to be made, with its length.
    bool fail = true;
    // The maker reads the flag by reference, so the same clip fails on the first Fill and succeeds
    // on the second.
    ClipPtr flaky = AudioClip::Later("Flaky", 1000, 100, [&fail] {
        if (fail) throw std::runtime_error("no memory");
        return std::vector<int16_t>(100, 1);
    });
    // The exception reaches the caller, and the clip must not count as filled afterwards, or it
    // would stay silent for good.
    EXPECT_THROW(flaky->Fill(), std::runtime_error);
    EXPECT_FALSE(flaky->filled());
    EXPECT_FLOAT_EQ(flaky->length(), 0.1f);
    fail = false;
    flaky->Fill();
    EXPECT_EQ(flaky->samples, std::vector<int16_t>(100, 1));
}

TEST(AudioLater, AClipMadeLaterPlaysOnTheDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing_support::TestScene ts;
    auto& sys = AudioSystem::Of(ts.scene());
    if (!sys.Open(Backend::Device)) GTEST_SKIP() << "no audio driver";
    SoundRecipe r;
    r.name = "Beep";
    r.duration = 0.2f;
    ClipPtr later = SynthesizeLater(r);
    sys.Prepare({later});
    auto* src = ts->CreateNode("S")->AddComponent<AudioSource>();
    src->clip = later;
    src->Play();
    EXPECT_TRUE(later->filled());
    // The recipe gives the same samples each time, so a clip made afresh here serves as the
    // expected result.
    EXPECT_EQ(later->samples, Synthesize(r)->samples);
    ts.StepSeconds(0.1f);
    EXPECT_TRUE(src->isPlaying());
    ts.StepSeconds(0.15f);
    EXPECT_FALSE(src->isPlaying());
}

TEST(Audio, ALoopStartedBeforeTheDeviceOpensIsHeardOnceItDoes) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing_support::TestScene ts;
    auto& sys = AudioSystem::Of(ts.scene());
    // These three start on the null backend: a playing loop, a one-shot and a paused loop. Opening
    // the device must then give channels to the two loops only.
    int music = sys.Play(Beep(1.f), true, 0.5f, Bus::Music);
    int effect = sys.Play(Beep(1.f), false, 1.f);
    int paused = sys.Play(Beep(1.f), true, 1.f);
    sys.Pause(paused);
    ts.StepSeconds(0.2f);
    if (!sys.Open(Backend::Device)) GTEST_SKIP() << "no audio driver";
    // Mix_Playing(-1) counts channels in use and includes paused ones, so the paused loop is one
    // of the two.
    EXPECT_EQ(Mix_Playing(-1), 2) << "the two loops have channels, the one-shot not";
    EXPECT_TRUE(sys.IsPlaying(music));
    EXPECT_TRUE(sys.IsPlaying(effect));  // it keeps its timing
    EXPECT_TRUE(sys.IsPaused(paused));
    sys.Stop(music);
    sys.Stop(paused);
    // With both loops stopped no channel is left in use, which also shows that the one-shot was
    // not given one late.
    EXPECT_EQ(Mix_Playing(-1), 0);
}
