/*
 * Checks how the game starts: the loading screen that covers the scene load, the singleton bases,
 * and the pools and content the main scene sets up. Scenes are registered under an index as lists
 * of build steps, then the test steps time forward and looks at the components and static pointers
 * that result. The loading test wires its own two small scenes, while the boot tests go through
 * BootGame, once with no content future, once with a real one and once with one that fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "game/scene/boot.h"
#include "game/foundation/kerno.h"
#include "game/foundation/loading.h"
#include "game/foundation/pools.h"
#include "game/scene/content_error.h"
#include "game/scene/main_scene.h"
#include "tests/support/harness.h"

using testing_support::TestScene;

TEST(Loading, PercentTextPattern) {
    struct Case { float value; const char* text; };
    // The text has two decimals and drops a zero before the point, so 0.5 gives ".50" and 0 gives
    // ".00". It rounds rather than cuts: 99.999 becomes "100.00".
    for (Case c : {Case{45.5f, "45.50"}, Case{100.f, "100.00"}, Case{0.5f, ".50"}, Case{0.f, ".00"}, Case{50.f, "50.00"},
                   Case{1.f, "1.00"}, Case{99.999f, "100.00"}}) {
        EXPECT_EQ(Loading::FormatHashDot00(c.value), c.text) << c.value;
    }
}

namespace {
// A main scene of several build steps, so the loading screen sees intermediate progress.
engine::SceneDef StepsScene(int steps) {
    engine::SceneDef def{"Main", {}};
    // Capturing i by value matters because the steps run after this loop has ended; two steps
    // create part0 and part1.
    for (int i = 0; i < steps; ++i)
        def.steps.push_back([i](engine::Scene& s) { s.CreateNode("part" + std::to_string(i)); });
    return def;
}
}  // namespace

TEST(Loading, BarAndTextFollowTheLoadUntilTheSceneSwitches) {
    TestScene ts;
    engine::SceneDef loadingScene{"Loading", {[](engine::Scene& s) {
        engine::Node* ui = s.CreateNode("LoadingCanvas");
        auto* l = ui->AddComponent<Loading>();
        l->loadSceneSlider = s.CreateNode("Slider", ui)->AddComponent<engine::ui::Slider>();
        l->txtLoadScene = s.CreateNode("Text", ui)->AddComponent<engine::ui::Text>();
    }}};
    ts->RegisterScene(0, loadingScene);
    ts->RegisterScene(1, StepsScene(2));  // reports 0.45 after the first step, 0.9 after the second
    ts->LoadScene(0);
    auto* loading = ts->FindObjectOfType<Loading>();
    ASSERT_NE(loading, nullptr);
    ts.Step();
    // This first text has the leading zero that FormatHashDot00 leaves out for 0, so it is not the
    // formatter's result.
    EXPECT_EQ(loading->txtLoadScene->text, "0.00%");
    std::vector<std::string> texts;
    std::vector<float> bars;
    auto* text = loading->txtLoadScene;
    auto* bar = loading->loadSceneSlider;
    ts.StepUntil([&] {
        // The index is tested first because text and bar belong to the loading scene and must not
        // be read once the switch has happened.
        if (ts->currentSceneIndex() == 1) return true;
        // Only changes of the text are recorded, and the bar is read at the same moment, so both
        // lists stay in step.
        if (texts.empty() || texts.back() != text->text) {
            texts.push_back(text->text);
            bars.push_back(bar->value);
        }
        return false;
    }, 5.f);
    EXPECT_EQ(ts->currentSceneIndex(), 1);
    // Progress is shown as a share of 0.9: 0.45 / 0.9 gives 50.00% and 0.9 / 0.9 gives 100.00%.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "50.00%"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "100.00%"), texts.end());
    // The search compares floats exactly, which works because 0.45f is exactly half of 0.9f.
    EXPECT_NE(std::find(bars.begin(), bars.end(), 0.5f), bars.end());
    ts.Step();
    EXPECT_NE(ts->FindNode("part1"), nullptr);
    EXPECT_EQ(ts->FindObjectOfType<Loading>(), nullptr);
}

namespace {
// Each type passes itself to the base template, so Music and Hud get separate base classes and
// share no static members.
struct Music : Kerno::SingletonPersist<Music> {};
struct Hud : Kerno::Singleton<Hud> {};
}  // namespace

TEST(Singletons, PersistentDuplicateDestroysItsOwnNodeAndTheFirstSurvivesLoads) {
    TestScene ts;
    ts->RegisterScene(1, engine::SceneDef{"A", {[](engine::Scene& s) { s.CreateNode("MusicA")->AddComponent<Music>(); }}});
    ts->RegisterScene(2, engine::SceneDef{"B", {[](engine::Scene& s) { s.CreateNode("MusicB")->AddComponent<Music>(); }}});
    ts->LoadScene(1);
    Music* first = Music::Instance();
    ASSERT_NE(first, nullptr);
    ts->LoadScene(2);
    ts.Step();
    EXPECT_EQ(Music::Instance(), first);
    EXPECT_TRUE(first->node()->IsAlive());
    // The differing node names show which copy went: the one from the second scene, together with
    // its node.
    EXPECT_EQ(ts->FindNode("MusicB"), nullptr);
    EXPECT_EQ(ts->FindObjectsOfType<Music>().size(), 1u);
}

TEST(Singletons, InstanceFindsTheObjectOrNone) {
    TestScene ts;
    // With no Hud in the scene, Instance gives null and does not create one.
    EXPECT_EQ(Hud::Instance(), nullptr);
    auto* h = ts->CreateNode("hud")->AddComponent<Hud>();
    EXPECT_EQ(Hud::Instance(), h);
    EXPECT_EQ(Helper::Cast<Hud>(h), h);
}

TEST(Boot, MainSceneCreatesThePools) {
    TestScene ts;
    std::string error;
    auto runtime = BootGame(ts.scene(), testing::TempDir(), error);
    ASSERT_TRUE(runtime) << error;
    ts.StepSeconds(1.f);
    EXPECT_EQ(ts->currentSceneIndex(), kSceneMain);
    ASSERT_NE(PoolMap::pool, nullptr);
    ASSERT_NE(PoolVFX::pool, nullptr);
    // This also fails if both pools were left null.
    EXPECT_NE(PoolEnemyMonster::pool, PoolPlayerMonster::pool);
}

// Start-up reads the content on a worker while the window opens; the main scene takes it in
// when it starts to build, and a broken file stops start-up there.
TEST(Boot, ContentReadAheadIsTakenInByTheMainSceneAndABrokenFileStopsItThere) {
    {
        // The inner scope ends the first scene and its runtime before the second boot, as both
        // would use the same static pool pointers.
        TestScene ts;
        std::string error;
        auto runtime = BootGame(ts.scene(), std::filesystem::path(testing::TempDir()) / "boot-ahead", error, StartContentRead());
        ASSERT_TRUE(runtime) << error;
        ts.StepSeconds(1.f);
        EXPECT_EQ(ts->currentSceneIndex(), kSceneMain);
        ASSERT_TRUE(runtime->content);
        EXPECT_GT(runtime->content->monsters->species().size(), 100u);
        EXPECT_NE(PoolMap::pool, nullptr);
    }
    TestScene ts;
    std::string error;
    // The exception is stored in the shared future and comes out where the result is fetched. The
    // lambda needs its explicit return type because it has no return statement to deduce one from.
    auto broken = std::async(std::launch::async, []() -> std::shared_ptr<scene::GameContent> {
        throw content::ContentError("balls.json", "monsterBall", "is missing");
    }).share();
    auto runtime = BootGame(ts.scene(), std::filesystem::path(testing::TempDir()) / "boot-broken", error, broken);
    ASSERT_TRUE(runtime) << error;  // the loading screen shows first
    // The stored error passes through the stepping call to the caller, and the scene index never
    // reaches the main scene.
    EXPECT_THROW(ts.StepSeconds(1.f), content::ContentError);
    EXPECT_NE(ts->currentSceneIndex(), kSceneMain);
}
