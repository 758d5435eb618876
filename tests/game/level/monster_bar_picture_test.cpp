// The bar as drawn: a strip along the bottom edge of a portrait screen with its slots, the
// chosen slot's border and a locked slot's badge; nothing of it above the strip.
#include <cstdlib>
#include <filesystem>

#include "engine/platform/window.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "game/scene/portraits.h"
#include "tests/game/level/level_fixture.h"

using namespace level_test;

namespace {

class BarPicture : public LevelWorld {
protected:
    // One window for the suite, kept past every scene (a scene's renderer needs its context).
    static inline std::unique_ptr<engine::Window> window;
    static inline std::string windowError;
    engine::Renderer* renderer = nullptr;
    static constexpr int W = 360, H = 640;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowConfig cfg;
        cfg.width = W;
        cfg.height = H;
        cfg.hidden = true;
        cfg.vsync = false;
        if (!window && windowError.empty()) window = engine::Window::Create(cfg, windowError);
        if (!window) GTEST_SKIP() << "no GL: " << windowError;
        LevelWorld::SetUp();
        auto& screen = engine::Screen::Of(ts.scene());
        screen.width = W;
        screen.height = H;
    }
    void BeforePrototypes() override {
        renderer = ts->AddSystem<engine::Renderer>(&ts.scene());
        MakeMonsterPortraits(ts.scene(), renderer, *lib, 128);
    }
    std::vector<int> SlotUnlockLevels() const override { return {0, 0, 0, 5}; }
};

// Pixels of a row band whose colour passes `pick`.
template <typename F> int Count(const engine::Bitmap& b, int y0, int y1, F pick) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < b.width; ++x)
            if (pick(b.at(x, y))) ++n;
    return n;
}

}  // namespace

TEST_F(BarPicture, StripAlongTheBottomWithPortraitsBorderAndBadge) {
    engine::Node* cam = ts->CreateNode("Camera");
    cam->SetTag("MainCamera");
    cam->SetPosition({0.f, 3.f, -12.f});
    auto* c = cam->AddComponent<engine::Camera>();
    c->clearFlags = engine::Camera::Clear::SolidColor;
    c->backgroundColor = engine::Color(0.55f, 0.8f, 1.f);
    ClearMap();
    gc->isPlaying = true;
    Fill(1, 1);
    Fill(2, 12);
    bar->Show(true);
    ts.Step(3);
    engine::Bitmap img = renderer->Capture(W, H);
    WritePng((std::filesystem::path(::testing::TempDir()) / "monster_bar.png").string(), img);

    // Rows count from the top of the picture. The strip is 200 of 1280 units tall: the lowest
    // 100 pixels here, plus its margin.
    const int barTop = H - 108;
    auto sky = [](const uint8_t* p) { return p[2] > 230 && p[1] > 180 && p[1] < 225 && p[0] < 160; };
    auto green = [](const uint8_t* p) { return p[1] > p[0] + 25 && p[1] > p[2] + 10; };
    auto gold = [](const uint8_t* p) { return p[0] > 220 && p[1] > 170 && p[2] < 90; };
    auto pale = [](const uint8_t* p) { return p[0] > 215 && p[1] > 225 && p[2] > 195; };
    const int band = H - barTop;
    EXPECT_GT(Count(img, 0, barTop - 10, sky), (barTop - 10) * W * 9 / 10) << "nothing of the bar above it";
    EXPECT_GT(Count(img, barTop, H, green), band * W / 20) << "the strip";
    EXPECT_GT(Count(img, barTop - 6, H, gold), 150) << "the chosen slot's border";
    EXPECT_GT(Count(img, barTop, H, pale), band * W / 10) << "slot faces";
    EXPECT_TRUE(Slot(4)->btnUnlockAtLv->node()->activeSelf());

    // At home the free and evolve buttons show on filled slots.
    gc->isPlaying = false;
    bar->Show(true);
    ts.Step(2);
    engine::Bitmap home = renderer->Capture(W, H);
    WritePng((std::filesystem::path(::testing::TempDir()) / "monster_bar_home.png").string(), home);
    auto red = [](const uint8_t* p) { return p[0] > 200 && p[1] < 110 && p[2] < 110; };
    auto violet = [](const uint8_t* p) { return p[0] > 110 && p[2] > 200 && p[1] < 130; };
    EXPECT_GT(Count(home, barTop - 10, H, red), 100) << "free buttons";
    EXPECT_GT(Count(home, barTop - 10, H, violet), 60) << "the evolve button";
    EXPECT_EQ(Count(img, barTop - 10, H, violet), 0) << "no small buttons during a level";
}

// The game as a player starts it: the portraits are drawn while the main scene loads, so the
// bar on the home screen must show the caught monster's model on its disc. The built-in player's
// first catch (seed 1) is species 1, which is green.
TEST(BarPictureInTheGame, HomeShowsTheCaughtMonsterOnItsDisc) {
    auto dir = std::filesystem::path(::testing::TempDir()) / "velmora-bar-in-game";
    std::filesystem::remove_all(dir);
    std::string data = (dir / "data").string(), png = (dir / "home.png").string();
    std::string play = std::string(VELMORA_BINARY) + " --headless --seed 1 --autoplay 1 --data-dir " + data + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(play.c_str()), 0) << play;
    std::string shot = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + VELMORA_BINARY + " --data-dir " + data +
                       " --screenshot " + png + " --at 3 > /dev/null 2>&1";
    ASSERT_EQ(std::system(shot.c_str()), 0) << shot;
    engine::Bitmap img = engine::ReadPng(png);
    ASSERT_EQ(img.width, 450);
    ASSERT_EQ(img.height, 800);
    // The first slot's disc, near the bottom-left corner.
    int red = 0, green = 0;
    for (int y = 695; y < 742; ++y)
        for (int x = 32; x < 80; ++x) {
            const uint8_t* p = img.at(x, y);
            red += p[0] > p[1] + 80 && p[0] > p[2] + 80;
            green += p[1] > p[0] + 30 && p[1] > p[2] + 20;
        }
    EXPECT_GT(red, 300) << "the ball's disc";
    EXPECT_GT(green, 150) << "the monster on it";
}
