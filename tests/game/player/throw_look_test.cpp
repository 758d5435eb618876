// What the player sees: the monster's box in the hand, and the beam laid on a wild monster,
// rendered offscreen and checked by pixels.
#include <cstdlib>
#include <unistd.h>

#include "engine/platform/window.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "tests/game/player/throw_fixture.h"

namespace throw_test {
namespace {

class ThrowLook : public ThrowScene {
protected:
    // One GL context for the suite; it outlives every scene and its renderer.
    static inline std::unique_ptr<engine::Window> window;
    engine::Renderer* renderer = nullptr;
    fs::path dir;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowConfig cfg;
        cfg.width = 64;
        cfg.height = 64;
        cfg.hidden = true;
        cfg.vsync = false;
        std::string err;
        if (!window) window = engine::Window::Create(cfg, err);
        ASSERT_TRUE(window) << err;
        ThrowScene::SetUp();
        renderer = s.AddSystem<engine::Renderer>(&s);
        engine::RenderSettings::Of(s).skybox = std::make_shared<engine::SkyMaterial>(engine::SkyMaterial::Day(0));
        Node* key = s.CreateNode("Key");
        key->SetEulerAngles(Vec3(50.f, 30.f, 0.f));
        key->AddComponent<engine::Light>()->intensity = 0.85f;
        const char* keep = std::getenv("VELMORA_GALLERY_DIR");
        dir = keep ? fs::path(keep) : fs::path(testing::TempDir()) / ("velmora_throw_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!std::getenv("VELMORA_GALLERY_DIR")) fs::remove_all(dir);
        ThrowScene::TearDown();
    }
    engine::Bitmap Shot(const std::string& name) {
        engine::Bitmap b = renderer->Capture(360, 640);
        engine::WritePng((dir / name).string(), b);
        return b;
    }
    // Pixels in the box [x0,x1) x [y0,y1) (image rows from the top) close to `c`.
    static int Near(const engine::Bitmap& b, int x0, int x1, int y0, int y1, engine::Color c, int tol) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = b.at(x, y);
                if (std::abs(p[0] - int(c.r * 255)) + std::abs(p[1] - int(c.g * 255)) + std::abs(p[2] - int(c.b * 255)) < tol) ++n;
            }
        return n;
    }
};

TEST_F(ThrowLook, TheBeamReachesTheMonsterUnderTheCrosshair) {
    EnemyMonster* e = SpawnWild(1, map->enemiesPos[0]->position());
    ASSERT_NE(e, nullptr);
    ChooseAndHold(1);
    Press();
    ASSERT_TRUE(ts.StepUntil([&] { return pc->laser != nullptr; }, 1.f));
    AimBeam(Centre(e->node()));
    ts.Step(3);
    engine::Bitmap b = Shot("beam.png");
    ASSERT_EQ(b.width, 360);
    // Bright beam pixels on the way from the box up to the monster, a little right of centre.
    // (The beam comes on once the arm has reached its catching pose, so much of it runs behind
    // the glove.)
    int beam = Near(b, 190, 300, 240, 360, engine::Color(0.8f, 1.f, 0.9f), 60);
    EXPECT_GT(beam, 15);
    // Away from the beam the same colour does not show.
    EXPECT_LT(Near(b, 0, 120, 240, 360, engine::Color(0.8f, 1.f, 0.9f), 60), 5);
}

TEST_F(ThrowLook, TheHandHoldsTheMonstersBox) {
    FillSlot(1, 2);
    ChooseAndHold(1);
    ts.StepSeconds(0.5f);
    engine::Bitmap b = Shot("hand_box.png");
    // The lower right quarter (the hand and its box) is not sky.
    const uint8_t* sky = b.at(20, 20);
    int differ = 0;
    for (int y = 420; y < 640; y += 6)
        for (int x = 200; x < 360; x += 6) {
            const uint8_t* p = b.at(x, y);
            if (std::abs(p[0] - sky[0]) + std::abs(p[1] - sky[1]) + std::abs(p[2] - sky[2]) > 60) ++differ;
        }
    EXPECT_GT(differ, 200);
}

}  // namespace
}  // namespace throw_test
