// The audio manager on the null backend: pool reuse and growth, the switches, the music.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/platform/engine_systems.h"
#include "engine/store/preference_store.h"
#include "game/data/static_string.h"
#include "game/services/audio_manager.h"
#include "tests/support/harness.h"

using SS = game::StaticString;

namespace {

// The length comes from the sample count, seconds times the clip's own sample rate, so tests can
// reckon in seconds. The samples are a constant non-zero level.
engine::audio::ClipPtr Clip(const std::string& name, float seconds) {
    auto c = std::make_shared<engine::audio::AudioClip>();
    c->name = name;
    c->samples.assign(size_t(seconds * float(c->sampleRate)), int16_t(1000));
    return c;
}

struct AudioFixture : ::testing::Test {
    testing_support::TestScene ts;
    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::Open(":memory:");
    AudioManager* audio = nullptr;
    void SetUp() override {
        engine::EnsureEngineSystems(ts.scene());
        prefs->SetInt(SS::saveSound, 1);
        prefs->SetInt(SS::saveMusic, 1);
        engine::Node* n = ts->CreateNode("Audio");
        // The node stays inactive while its fields are filled in and is switched on last, so
        // activation finds the store, the clips and the sources already in place.
        n->SetActive(false);
        audio = n->AddComponent<AudioManager>();
        audio->prefs = prefs.get();
        audio->audioClips = {Clip("Pop", 0.5f), Clip("Throw", 0.3f)};
        audio->CreateSound();
        audio->soundsBackGround.push_back(Sound{"BG1", Clip("BG1", 8.f), 1.f, 1.f, true, false});
        audio->sourceBackGround = ts->CreateNode("Music", n)->AddComponent<engine::audio::AudioSource>();
        audio->audioSourceOncePlay.push_back(ts->CreateNode("Once", n)->AddComponent<engine::audio::AudioSource>());
        n->SetActive(true);
    }
    // Each playing source adds 1, since a bool counts as 0 or 1 in the sum.
    int Playing() {
        int k = 0;
        for (auto* s : audio->audioSourceOncePlay) k += s->isPlaying();
        return k;
    }
};

}  // namespace

TEST_F(AudioFixture, OverlappingEffectsReuseThenGrowThePoolAndExtrasGoAfterTheirClip) {
    audio->PlayOther("Pop", 1.f);
    EXPECT_EQ(audio->audioSourceOncePlay.size(), 1u);
    // No time has passed, so the first source is still busy with its 0.5 s clip. Each further
    // effect therefore needs a source of its own: one becomes two, then three.
    audio->PlayOther("Pop", 0.5f);
    audio->PlayOther("Throw", 1.f);
    EXPECT_EQ(audio->audioSourceOncePlay.size(), 3u);
    EXPECT_EQ(Playing(), 3);
    ts.StepSeconds(0.7f);  // both extras are destroyed after their clip's length
    audio->PlayOther("Throw", 1.f);  // prunes them, reuses the idle first source
    EXPECT_EQ(audio->audioSourceOncePlay.size(), 1u);
    audio->StopOther("Throw");
    EXPECT_EQ(Playing(), 0);
}

TEST_F(AudioFixture, SoundOffIsSilentAndQuietAboutUnknownNames) {
    testing_support::LogCapture cap;
    audio->PlayOther("Nope", 1.f);
    EXPECT_TRUE(cap.Contains("Not Found Nope"));
    cap.Clear();
    // The log was cleared just before, so the empty log at the end covers both calls made with
    // sound off, including the unknown name that was reported a moment ago.
    prefs->SetInt(SS::saveSound, 0);
    audio->PlayOther("Pop", 1.f);
    audio->PlayOther("Nope", 1.f);
    EXPECT_EQ(Playing(), 0);
    EXPECT_TRUE(cap.lines().empty());
}

TEST_F(AudioFixture, MusicIsNotRestartedAndPausesForAWhile) {
    testing_support::LogCapture cap;
    audio->PlayBackGround("BG1");
    ts.StepSeconds(1.f);
    float at = audio->sourceBackGround->time();
    audio->PlayBackGround("BG1");
    // A restart would put the position back near 0, below the roughly 1 s already played.
    EXPECT_GE(audio->sourceBackGround->time(), at);  // the same track plays on
    audio->PlayBackGround("Other");
    EXPECT_TRUE(cap.Contains("Sound: Other not found"));

    struct Case { bool win; float resume; };
    // Each pause is probed 0.1 s before and 0.1 s after its end: 2.6 s and 2.8 s for a win, 3.9 s
    // and 4.1 s otherwise.
    for (Case c : {Case{true, 2.7f}, Case{false, 4.f}}) {
        audio->PauseBg(c.win);
        EXPECT_FALSE(audio->sourceBackGround->isPlaying());
        ts.StepSeconds(c.resume - 0.1f);
        EXPECT_FALSE(audio->sourceBackGround->isPlaying());
        ts.StepSeconds(0.2f);
        EXPECT_TRUE(audio->sourceBackGround->isPlaying());
    }
    audio->PauseBg(false);
    audio->ContinueBg();
    EXPECT_TRUE(audio->sourceBackGround->isPlaying());
    // 4.5 s runs past the 4 s at which this pause would have ended by itself.
    ts.StepSeconds(4.5f);
    EXPECT_TRUE(audio->sourceBackGround->isPlaying());  // the delayed resume was cancelled
}
