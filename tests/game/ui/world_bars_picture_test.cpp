// Monster health bars live in the world: on pictures of the real game, a bar brought right in
// front of the camera shows over the sky but never over the HUD's buttons, the level strip or a
// result screen (needs a GL context; SDL_VIDEODRIVER=offscreen works without a display).
#include <cstdlib>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/platform/window.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/player/player_controller.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;
using engine::Vec2;

TEST(WorldBarsPicture, StayUnderTheHudAndTheResultScreens) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const int w = 450, h = 800;
    engine::WindowConfig cfg;
    cfg.width = w;
    cfg.height = h;
    cfg.hidden = true;
    cfg.vsync = false;
    std::string err;
    auto window = engine::Window::Create(cfg, err);
    ASSERT_TRUE(window) << err;
    testing_support::ScreensFixture s(w, h);
    auto* renderer = s.f.scene().AddSystem<engine::Renderer>(&s.f.scene());
    renderer->enabled = false;
    s.f.SetInt(SS::checkFirstTimePlay, 0);
    s.f.SetInt(SS::saveLevel, 1);
    s.f.ts().StepSeconds(1.f);
    s.home->BtnPlay();
    s.f.ts().StepSeconds(1.5f);
    s.hud->BtnNo();
    s.f.ts().StepSeconds(0.5f);
    GameController& gc = s.f.gc();
    ASSERT_FALSE(gc.listEnemyMonster.empty());
    MonsterInfo* wild = gc.listEnemyMonster.front()->info;
    ASSERT_TRUE(wild && wild->healthBar);
    engine::ui::Canvas* bar = engine::ui::Canvas::RootOf(wild->healthBar->node());
    ASSERT_TRUE(bar && bar->renderMode == engine::ui::Canvas::RenderMode::WorldSpace);
    engine::Camera* cam = gc.player->fpsCam;
    ASSERT_NE(cam, nullptr);

    // The pixel at a screen point (y up) with the bar brought in front of it, and without it.
    auto pixels = [&](Vec2 at) {
        engine::ViewRay ray = cam->ScreenPointToRay(at, Vec2(float(w), float(h)));
        bar->node()->SetPosition(ray.GetPoint(3.f));
        bar->node()->SetActive(true);
        s.f.ts().Step();  // the bar turns to the camera after the frame
        engine::Bitmap with = renderer->Capture(w, h);
        bar->node()->SetActive(false);
        engine::Bitmap without = renderer->Capture(w, h);
        const int x = int(at.x), y = h - 1 - int(at.y);
        const uint8_t *a = with.at(x, y), *b = without.at(x, y);
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    auto centre = [](engine::Component* c) { return testing_support::ScreensFixture::Rect(c)->ScreenRect().center(); };

    EXPECT_GT(pixels(Vec2(w * 0.5f, h * 0.62f)), 30) << "in open view the bar shows";
    EXPECT_EQ(pixels(centre(s.hud->btnBack)), 0) << "the back button stays on top";
    engine::Node* badge = s.home->groupShowLevel->node()->Find("Badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(pixels(centre(badge->GetComponent<engine::ui::RectTransform>())), 0) << "the level strip stays on top";

    s.ui->ShowScreen(ScreenX::SWin);
    s.f.ts().StepSeconds(1.f);
    engine::Node* title = s.ui->sWin->node()->Find("Ribbon");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(pixels(centre(title->GetComponent<engine::ui::RectTransform>())), 0) << "the win screen covers the world";
}
