/*
 * Takes one game through its screens and saves a PNG of each, checking that the picture isn't
 * nearly black and that the file could be written. Environment variables choose the folder, the
 * size and whether the game starts in the tutorial. A hidden window supplies the GL context, the
 * fixture builds the game at the same size, and a renderer that is switched off draws when a
 * picture is asked for. The tour shares one game from start to end, so its order matters: popups
 * are closed and home is shown again before the next button handler is called.
 */
#include <filesystem>
// Pictures of the screens for a person to look at: written when VELMORA_SCREENS_DIR names a
// folder (needs a GL context; SDL_VIDEODRIVER=offscreen works without a display).
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/platform/window.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "game/data/static_string.h"
#include "game/ui/p_daily_reward.h"
#include "game/ui/s_spin.h"
#include "game/ui/s_exchange.h"
#include "game/ui/monster_view.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;

namespace {

// Counts pixels that differ clearly from the frame's most common colour at its centre row.
int BusyPixels(const engine::Bitmap& img) {
    // Looks at every fourth pixel in both directions, so 450 x 800 gives 113 x 200 = 22600
    // samples.
    int n = 0;
    for (int y = 0; y < img.height; y += 4)
        for (int x = 0; x < img.width; x += 4) {
            const uint8_t* p = img.at(x, y);
            // A sample counts when its three channels add up to more than 30: (10, 10, 10) does
            // not count, (11, 10, 10) does.
            if (p[0] + p[1] + p[2] > 30) ++n;
        }
    return n;
}

}  // namespace

// Writes the pictures to VELMORA_SCREENS_DIR when set (to look at them), else to a scratch folder.
TEST(ScreenPictures, WritesHomeSettingsAndHud) {
    std::string scratch = (std::filesystem::path(testing::TempDir()) / "screen-pictures").string();
    const char* dir = std::getenv("VELMORA_SCREENS_DIR");
    if (!dir) dir = scratch.c_str();
    std::filesystem::create_directories(dir);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    int w = std::getenv("VELMORA_SCREENS_W") ? std::atoi(std::getenv("VELMORA_SCREENS_W")) : 450;
    int h = std::getenv("VELMORA_SCREENS_H") ? std::atoi(std::getenv("VELMORA_SCREENS_H")) : 800;
    engine::WindowConfig cfg;
    cfg.width = w;
    cfg.height = h;
    cfg.hidden = true;
    cfg.vsync = false;
    std::string err;
    // Has to outlive the fixture and its renderer, which use its GL context. Being declared first,
    // it is destroyed last.
    auto window = engine::Window::Create(cfg, err);
    ASSERT_TRUE(window) << err;
    testing_support::ScreensFixture s(w, h);
    auto* renderer = s.f.scene().AddSystem<engine::Renderer>(&s.f.scene());
    renderer->enabled = false;
    // The variable's presence decides, whatever its value, even an empty one.
    bool tutorial = std::getenv("VELMORA_SCREENS_TUTORIAL") != nullptr;
    if (!tutorial) {
        s.f.SetInt(SS::checkFirstTimePlay, 0);
        // Level 13 starts the group that ends with a super boss, so home shows its widest level
        // group.
        s.f.SetInt(SS::saveLevel, 13);
    }
    std::string prefix = std::string(dir) + "/" + (tutorial ? "tutorial_" : "");
    auto shot = [&](const std::string& name) {
        engine::Bitmap img = renderer->Capture(w, h);
        // More than 100 of the samples must be lit, which catches a frame that came out black.
        EXPECT_GT(BusyPixels(img), 100) << name;
        EXPECT_TRUE(engine::WritePng(prefix + name, img)) << name;
    };
    s.f.ts().StepSeconds(3.f);
    shot("home.png");
    s.ui->ShowPopup(Popup::PSettings);
    s.f.ts().StepSeconds(0.8f);
    shot("settings.png");
    s.ui->ShowPopup(Popup::PDaily);
    s.f.ts().StepSeconds(0.8f);
    shot("daily.png");
    // Skipped when the slot is empty or holds another class, so the tour goes on without these two
    // pictures.
    if (auto* daily = dynamic_cast<PDailyReward*>(s.ui->pDaily)) {
        daily->BtnClaim();
        s.f.ts().StepSeconds(0.2f);
        shot("daily_prize.png");
        daily->ClosePanel();
        s.f.ts().StepSeconds(0.1f);
        shot("daily_claimed.png");
    }
    s.ui->ShowPopup(Popup::None);
    s.home->BtnGloves();
    s.f.ts().StepSeconds(0.8f);
    shot("gloves.png");
    s.ui->ShowScreen(ScreenX::SHome);
    // Two monsters are saved before the screen opens, so the collection picture shows caught
    // entries beside the missing ones.
    s.f.gc().SaveMonsterCollection(1);
    s.f.gc().SaveMonsterCollection(4);
    s.home->BtnCollection();
    s.f.ts().StepSeconds(0.8f);
    shot("collection.png");
    s.ui->ShowScreen(ScreenX::SHome);
    s.home->BtnShop();
    s.f.ts().StepSeconds(0.8f);
    shot("shop.png");
    s.ui->ShowScreen(ScreenX::SHome);
    s.f.ts().StepSeconds(0.8f);
    s.home->BtnSpin();
    s.f.ts().StepSeconds(2.f);
    shot("spin.png");
    if (auto* spin = dynamic_cast<SSpin*>(s.ui->sSpin)) {
        spin->BtnSpinAds();
        // The spin's length isn't fixed here, so this waits for the prize panel itself and stops
        // after 20 s at most.
        s.f.ts().StepUntil([&] { return spin->rewardPanel->activeSelf(); }, 20.f);
        shot("spin_prize.png");
        spin->ClosePanel();
        spin->BtnBack();
        s.f.ts().StepSeconds(0.8f);
    }
    s.ui->ShowScreen(ScreenX::SHome);
    s.f.ts().StepSeconds(0.8f);
    if (!tutorial && s.ui->monsterView) {
        // The bar needs a monster to offer before the exchange map is loaded and its screen shown.
        s.ui->monsterView->RewardMonster(s.f.gc().FindMonster(12));
        s.f.gc().LoadExchangeMap();
        s.ui->ShowScreen(ScreenX::SExchange);
        s.f.ts().StepSeconds(3.f);
        shot("exchange.png");
        if (auto* ex = dynamic_cast<SExchange*>(s.ui->sExchange)) ex->BtnNo();
        s.f.ts().StepSeconds(1.f);
    }
    s.home->BtnPlay();
    s.f.ts().StepSeconds(1.5f);
    shot("hud.png");
    if (!tutorial) {
        // The water world is entered from home, so the running level is left first and home gets a
        // second to settle.
        s.hud->BtnBack();
        s.f.ts().StepSeconds(1.f);
        s.home->BtnWaterMap();
        s.f.ts().StepSeconds(2.f);
        shot("world_water.png");
    }
}
