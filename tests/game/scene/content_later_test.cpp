// The content read with its meshes and sounds made later holds the same game: each clip is as
// long before it is made and sounds the same once made, by its first play or by spare time.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/paths.h"
#include "engine/core/spare_time.h"
#include "game/scene/main_scene.h"
#include "tests/support/harness.h"

namespace {

struct ContentLater : ::testing::Test {
    void SetUp() override { engine::spare::Clear(); }
    void TearDown() override { engine::spare::Clear(); }
};

std::vector<engine::audio::ClipPtr> Clips(const scene::GameContent& c) {
    auto all = c.sounds.effects;
    all.insert(all.end(), c.sounds.music.begin(), c.sounds.music.end());
    return all;
}

}  // namespace

TEST_F(ContentLater, ClipsAndMeshesMadeLaterMatchTheOnesMadeAtOnce) {
    auto now = scene::LoadContent(engine::ContentDir());
    EXPECT_EQ(engine::spare::Pending(), 0u) << "a full read leaves nothing for later";
    auto later = scene::LoadContent(engine::ContentDir(), scene::ContentPrep::Later);
    const auto nowClips = Clips(*now), laterClips = Clips(*later);
    ASSERT_EQ(laterClips.size(), nowClips.size());
    ASSERT_FALSE(laterClips.empty());
    EXPECT_EQ(engine::spare::Pending(), later->monsters->species().size() + laterClips.size());
    for (size_t i = 0; i < laterClips.size(); ++i) {
        SCOPED_TRACE(nowClips[i]->name);
        EXPECT_EQ(laterClips[i]->name, nowClips[i]->name);
        EXPECT_FALSE(laterClips[i]->filled());
        EXPECT_FLOAT_EQ(laterClips[i]->length(), nowClips[i]->length());
    }

    // The click of the first tap, played before spare time came.
    {
        testing_support::TestScene ts;
        auto click = later->sounds.FindEffect("Click");
        ASSERT_TRUE(click);
        engine::audio::AudioSystem::Of(ts.scene()).Play(click, false, 1.f);
        EXPECT_TRUE(click->filled());
        EXPECT_EQ(click->samples, now->sounds.FindEffect("Click")->samples);
    }
    // A mesh asked for first is built then; spare time finds it made.
    const int first = later->monsters->species().front().ID;
    engine::MeshPtr mesh = later->monsters->Mesh(first);

    while (engine::spare::Run(1e9) > 0) {
    }
    EXPECT_EQ(later->monsters->Mesh(first), mesh);
    for (size_t i = 0; i < laterClips.size(); ++i) {
        SCOPED_TRACE(nowClips[i]->name);
        ASSERT_TRUE(laterClips[i]->filled());
        EXPECT_EQ(laterClips[i]->samples, nowClips[i]->samples);
    }
    for (const auto& r : later->monsters->species()) {
        SCOPED_TRACE(r.ID);
        engine::MeshPtr a = now->monsters->Mesh(r.ID), b = later->monsters->Mesh(r.ID);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->vertices.size(), b->vertices.size());
        EXPECT_EQ(a->indices, b->indices);
    }
}

TEST_F(ContentLater, SpareTimeAfterTheContentIsGoneDoesNothing) {
    scene::LoadContent(engine::ContentDir(), scene::ContentPrep::Later).reset();
    EXPECT_GT(engine::spare::Pending(), 0u);
    EXPECT_EQ(engine::spare::Run(1e9), 0u);
}
