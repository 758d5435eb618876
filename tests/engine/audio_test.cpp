// Sources, clip lengths and source reuse on the null backend; synthesis; device fallback.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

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
    for (auto* src : pool)
        if (!src->isPlaying()) return src;
    pool.push_back(s.CreateNode("Source")->AddComponent<AudioSource>());
    return pool.back();
}

TEST(Audio, NullBackendKeepsTimeSoSourcesFinishAfterTheirClipLength) {
    testing_support::TestScene ts;
    auto& sys = AudioSystem::Of(ts.scene());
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
    once->UnPause();
    ts.StepSeconds(0.2f);
    EXPECT_TRUE(once->isPlaying());
    ts.StepSeconds(0.1f);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(looped->isPlaying());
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
    EXPECT_EQ(a->samples.size(), size_t(0.25f * 44100));
    EXPECT_EQ(a->samples, b->samples);
    int peak = 0;
    for (auto v : a->samples) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 3000);
    EXPECT_LT(std::abs(int(a->samples.back())), 100);  // released to silence, no click

    MusicRecipe m;
    m.bpm = 120.f;
    m.bars = 4;
    ClipPtr music = SynthesizeMusic(m);
    EXPECT_NEAR(music->length(), 4 * 4 * 0.5f, 1e-3f);
    EXPECT_EQ(music->name, "BG1");
    m.seed = 99;
    EXPECT_NE(SynthesizeMusic(m)->samples, music->samples);
}

TEST(Audio, DeviceBackendFallsBackToNullWithoutADevice) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        testing_support::LogCapture logs;
        testing_support::TestScene ts;
        auto& sys = AudioSystem::Of(ts.scene());
        EXPECT_FALSE(sys.Open(Backend::Device));
        EXPECT_TRUE(sys.isNull());
        EXPECT_EQ(logs.Count("no audio device"), 1);
        auto* src = ts->CreateNode("S")->AddComponent<AudioSource>();
        src->clip = Beep(0.2f);
        src->Play();
        EXPECT_TRUE(src->isPlaying());
    }
    if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
}

TEST(Audio, DummyDeviceReportsTheSameStateAsTheNullBackend) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing_support::TestScene ts;
    auto& sys = AudioSystem::Of(ts.scene());
    if (!sys.Open(Backend::Device)) GTEST_SKIP() << "no audio driver";
    auto* src = ts->CreateNode("S")->AddComponent<AudioSource>();
    src->clip = Beep(0.2f);
    src->Play();
    ts.StepSeconds(0.1f);
    EXPECT_TRUE(src->isPlaying());
    ts.StepSeconds(0.15f);
    EXPECT_FALSE(src->isPlaying());
}

}  // namespace
