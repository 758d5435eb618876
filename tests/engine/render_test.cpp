// Offscreen rendering: the demo screenshot of the game binary, and pixels of small scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/node.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/ui/builder.h"
#include "tests/support/harness.h"
#include "tests/support/scratch.h"

using namespace engine;

namespace {

// Alpha is left out; the model picture test, which needs it, reads the fourth byte through
// Bitmap::at itself.
struct Px { int r, g, b; };
// Row 0 is the top of the picture. Callers that count y from the bottom of a 100-pixel capture
// must pass 99 - y.
Px At(const Bitmap& img, int x, int y) {
    const uint8_t* p = img.at(x, y);
    return {p[0], p[1], p[2]};
}
// The upper bounds are exclusive, so (60, 70, 390, 140) covers 330 x 70 = 23100 pixels. The
// predicate is a plain function pointer, which only lambdas without captures convert to.
int CountIf(const Bitmap& img, int x0, int y0, int x1, int y1, bool (*pred)(Px)) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += pred(At(img, x, y)) ? 1 : 0;
    return n;
}

TEST(RenderScreenshot, DemoSceneShowsSkyGroundAndText) {
    testing_support::ScratchDir dir("velmora-render-test");
    auto png = dir / "shot.png";
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + VELMORA_BINARY + " --data-dir " + (dir / "data").string() +
                      " --demo --screenshot " + png.string() + " --at 1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ASSERT_TRUE(std::filesystem::is_regular_file(png)) << "no screenshot written: " << cmd;
    Bitmap img = ReadPng(png.string());
    ASSERT_EQ(img.width, 450);
    ASSERT_EQ(img.height, 800);

    Px top = At(img, 20, 5);
    EXPECT_GT(top.b, top.r + 40) << "sky blue at the top";
    EXPECT_GT(top.b, top.g);
    Px bottom = At(img, 225, 790);
    EXPECT_GT(bottom.g, bottom.r + 40) << "green ground at the bottom";
    EXPECT_GT(bottom.g, bottom.b + 40);

    // The title "Velmora" is white text over the sky, centred 170 units (106 px) from the top.
    auto white = [](Px p) { return p.r > 235 && p.g > 235 && p.b > 235; };
    EXPECT_GT(CountIf(img, 60, 70, 390, 140, white), 1500);
    EXPECT_EQ(CountIf(img, 5, 70, 40, 140, white), 0);
    // The line of dark text below it.
    auto dark = [](Px p) { return p.r < 90 && p.g < 90 && p.b < 120; };
    EXPECT_GT(CountIf(img, 60, 155, 390, 185, dark), 300);
}

class RenderScene : public ::testing::Test {
protected:
    std::unique_ptr<Window> window;  // declared first: the scene's GL objects go before the context
    testing_support::TestScene ts;
    Renderer* renderer = nullptr;
    void SetUp() override {
        // The last argument 0 keeps a driver already set in the environment. The call has to come
        // before Window::Create, since SDL picks its driver when video starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowConfig cfg;
        cfg.width = 200;
        cfg.height = 100;
        cfg.hidden = true;
        cfg.vsync = false;
        std::string err;
        window = Window::Create(cfg, err);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // renderer.
        ASSERT_TRUE(window) << err;
        renderer = ts->AddSystem<Renderer>(&ts.scene());
        Node* cam = ts->CreateNode("Camera");
        // The camera stands 5 units back on the z axis and sees the origin in the middle of the
        // picture, which is why the tests build their objects around the origin.
        cam->SetPosition(Vec3(0.f, 0.f, -5.f));
        auto* c = cam->AddComponent<Camera>();
        // On plain black, any colour found in a capture comes from what the test itself added.
        c->clearFlags = Camera::Clear::SolidColor;
        c->backgroundColor = Color(0.f, 0.f, 0.f);
        // Fog would mix its own colour into the meshes and upset the colour comparisons.
        RenderSettings::Of(ts.scene()).fog = false;
    }
};

TEST_F(RenderScene, MeshesUiAndRadialFillLandWhereTheyShould) {
    Node* box = ts->CreateNode("Box");
    auto* mr = box->AddComponent<MeshRenderer>();
    mr->mesh = meshes::Box(Vec3(1.f), Color(0.f, 0.f, 1.f));
    // Without lighting the box keeps its pure blue, so it can be compared with {0, 0, 255}
    // although the scene has no light set up.
    mr->unlit = true;

    ui::Canvas* canvas = ui::CreateCanvas(ts.scene(), "Canvas", Vec2(200.f, 100.f));
    ui::Image* left = ui::CreateImage(canvas->node(), "Left", Vec2(0.f), Vec2(0.f), Color(1.f, 0.f, 0.f));
    // With a zero sizeDelta the anchors alone give the size: 0 to 0.25 of a 200-wide canvas is x
    // 0..50 over the full height. The probe at x = 20 is inside it and the one at x = 80 is
    // outside.
    left->node()->GetComponent<ui::RectTransform>()->SetAnchors(Vec2(0.f), Vec2(0.25f, 1.f)).sizeDelta = Vec2(0.f);
    // A radial fill of a quarter from the bottom, clockwise: the bottom-left quadrant of its square.
    ui::Image* dial = ui::CreateImage(canvas->node(), "Dial", Vec2(60.f, 0.f), Vec2(60.f, 60.f), Color(0.f, 1.f, 0.f));
    // The dial's centre is (100 + 60, 50) = (160, 50), so each of the three dial probes below lies
    // 15 pixels from it on both axes, well inside its own quadrant.
    dial->type = ui::Image::Type::Filled;
    dial->fillAmount = 0.25f;
    ts.Step();

    Bitmap img = renderer->Capture(200, 100);
    ASSERT_EQ(img.width, 200);
    // Takes y from the bottom, as the UI does, and flips it: 35 becomes row 64. Each channel may
    // be off by up to 29.
    auto is = [&](int x, int yFromBottom, Px want) {
        Px p = At(img, x, 99 - yFromBottom);
        return std::abs(p.r - want.r) < 30 && std::abs(p.g - want.g) < 30 && std::abs(p.b - want.b) < 30;
    };
    EXPECT_TRUE(is(100, 50, {0, 0, 255})) << "box in the middle";
    EXPECT_TRUE(is(20, 50, {255, 0, 0})) << "UI over the left edge";
    EXPECT_TRUE(is(80, 50, {0, 0, 0})) << "background between";
    // Dial square spans x 130..190, y 20..80 (from the bottom).
    EXPECT_TRUE(is(145, 35, {0, 255, 0})) << "bottom-left of the dial is filled";
    EXPECT_TRUE(is(175, 35, {0, 0, 0})) << "bottom-right is not";
    EXPECT_TRUE(is(145, 65, {0, 0, 0})) << "top-left is not";
}

// A capped scene resolution: the 3D view is drawn small and scaled up to fill the whole frame,
// in the framebuffer that was bound, while the UI on top keeps the frame's own sharp edges.
TEST_F(RenderScene, CappedSceneFillsTheFrameUnderFullSizeUi) {
    Node* box = ts->CreateNode("Box");
    auto* mr = box->AddComponent<MeshRenderer>();
    mr->mesh = meshes::Box(Vec3(1.f), Color(0.f, 0.f, 1.f));
    mr->unlit = true;
    ui::Canvas* canvas = ui::CreateCanvas(ts.scene(), "Canvas", Vec2(200.f, 100.f));
    ui::Image* left = ui::CreateImage(canvas->node(), "Left", Vec2(0.f), Vec2(0.f), Color(1.f, 0.f, 0.f));
    left->node()->GetComponent<ui::RectTransform>()->SetAnchors(Vec2(0.f), Vec2(0.25f, 1.f)).sizeDelta = Vec2(0.f);
    ts.Step();

    auto blue = [](Px p) { return p.b > 150 && p.r < 80 && p.g < 80; };
    auto red = [](Px p) { return p.r > 200 && p.g < 40 && p.b < 40; };
    struct Spread { int n; double cx, cy; };
    auto spread = [&](const Bitmap& img) {
        Spread s{0, 0.0, 0.0};
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (blue(At(img, x, y))) { ++s.n; s.cx += x; s.cy += y; }
        if (s.n) { s.cx /= s.n; s.cy /= s.n; }
        return s;
    };
    const Spread full = spread(renderer->Capture(200, 100));
    ASSERT_GT(full.n, 100);

    renderer->maxScenePixels = 50 * 25;  // a quarter of the size each way
    for (int round = 0; round < 2; ++round) {  // the second frame reuses the small target
        Bitmap img = renderer->Capture(200, 100);
        const Spread small = spread(img);
        EXPECT_NEAR(small.n, full.n, full.n * 0.25) << "the box keeps its size";
        EXPECT_NEAR(small.cx, full.cx, 3.0) << "and its place";
        EXPECT_NEAR(small.cy, full.cy, 3.0);
        EXPECT_EQ(CountIf(img, 150, 0, 200, 100, blue), 0) << "nothing but background at the side";
        // The UI panel ends on the frame's own pixel column, not on the small target's.
        EXPECT_EQ(CountIf(img, 0, 0, 50, 100, red), 50 * 100);
        EXPECT_EQ(CountIf(img, 50, 0, 52, 100, red), 0);
    }
}

// A layer that only shades the 3D image (overScene) goes into the capped scene before it is
// scaled up: it still shades the scene and stays under the UI drawn after it; one that does not
// lie under every other canvas is drawn in its place at full size. The same when the frame is
// smaller than the cap (the scene is then drawn offscreen at the frame's own size).
TEST_F(RenderScene, LayersOverTheSceneKeepTheirPlaceWithACappedScene) {
    Camera::Main(ts.scene())->backgroundColor = Color(0.f, 0.f, 1.f);
    ui::Canvas* shade = ui::CreateCanvas(ts.scene(), "Shade", Vec2(200.f, 100.f));
    shade->overScene = true;
    ui::Image* tint = ui::CreateImage(shade->node(), "Tint", Vec2(0.f), Vec2(0.f), Color(1.f, 0.f, 0.f, 0.5f));
    tint->node()->GetComponent<ui::RectTransform>()->Stretch();
    ui::Canvas* hud = ui::CreateCanvas(ts.scene(), "Hud", Vec2(200.f, 100.f));
    ui::Image* panel = ui::CreateImage(hud->node(), "Panel", Vec2(0.f), Vec2(0.f), Color(0.f, 1.f, 0.f));
    panel->node()->GetComponent<ui::RectTransform>()->SetAnchors(Vec2(0.f), Vec2(0.25f, 1.f)).sizeDelta = Vec2(0.f);
    ts.Step();

    auto green = [](Px p) { return p.g > 240 && p.r < 20 && p.b < 20; };
    auto tinted = [](Px p) { return p.r > 100 && p.b > 100 && p.g < 20; };
    struct Case { const char* what; int cap; int shadeOrder, hudOrder; bool shadeOverHud; };
    const Case cases[] = {
        {"capped, shade lowest", 50 * 25, 1, 10, false},
        {"frame under the cap, shade lowest", 400 * 200, 1, 10, false},
        {"capped, shade above the hud", 50 * 25, 10, 1, true},
        {"full size (no cap)", 0, 1, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->maxScenePixels = c.cap;
        shade->sortingOrder = c.shadeOrder;
        hud->sortingOrder = c.hudOrder;
        Bitmap img = renderer->Capture(200, 100);
        EXPECT_EQ(CountIf(img, 60, 0, 200, 100, tinted), 140 * 100) << "the scene is shaded everywhere";
        if (c.shadeOverHud) {
            EXPECT_EQ(CountIf(img, 0, 0, 50, 100, green), 0) << "the shade lies over the panel";
        } else {
            EXPECT_EQ(CountIf(img, 0, 0, 50, 100, green), 50 * 100) << "the panel is over the shade, its edge sharp";
            EXPECT_EQ(CountIf(img, 50, 0, 52, 100, green), 0);
        }
    }
}

// A see-through mesh over a sky: drawn after the sky with the mesh program, blended over it.
TEST_F(RenderScene, TranslucentMeshesShowOverTheSky) {
    Camera* cam = Camera::Main(ts.scene());
    cam->clearFlags = Camera::Clear::Sky;
    auto sky = std::make_shared<SkyMaterial>();
    // One colour for all three parts makes the sky plain blue in every direction, so red in the
    // picture can only come from the glass.
    sky->top = sky->horizon = sky->bottom = Color(0.f, 0.f, 1.f);
    RenderSettings::Of(ts.scene()).skybox = sky;
    Node* glass = ts->CreateNode("Glass");
    auto* mr = glass->AddComponent<MeshRenderer>();
    mr->mesh = meshes::Box(Vec3(1.f), Color(1.f, 0.f, 0.f));
    mr->unlit = true;
    // An even mix of red over blue is about (128, 0, 128), hence the two limits of 90. Glass drawn
    // opaque would lose the blue, and a sky drawn over the glass would lose the red.
    mr->color = Color(1.f, 1.f, 1.f, 0.5f);
    ts.Step();
    Bitmap img = renderer->Capture(200, 100);
    Px mid = At(img, 100, 50), side = At(img, 10, 50);
    EXPECT_GT(mid.r, 90) << "the glass shows";
    EXPECT_GT(mid.b, 90) << "and the sky through it";
    EXPECT_LT(side.r, 30);
    EXPECT_GT(side.b, 200);
}

TEST_F(RenderScene, WorldSpaceCanvasAndBeamLineDrawInTheScene) {
    // A 1 x 1 unit health bar at the origin, facing the way the camera looks.
    ui::Canvas* bar = ui::CreateCanvas(ts.scene(), "HealthBar");
    bar->renderMode = ui::Canvas::RenderMode::WorldSpace;
    bar->node()->GetComponent<ui::RectTransform>()->sizeDelta = Vec2(100.f, 100.f);
    // 100 canvas units x 0.01 gives the 1-unit side in the world.
    bar->node()->SetLocalScale(Vec3(0.01f));
    ui::Image* fill = ui::CreateImage(bar->node(), "Fill", Vec2(0.f), Vec2(0.f), Color(0.f, 1.f, 0.f));
    fill->node()->GetComponent<ui::RectTransform>()->Stretch();
    // A beam across the lower part of the view.
    Node* beam = ts->CreateNode("Beam");
    auto* line = beam->AddComponent<LineRenderer>();
    // With a width of 0.3 the beam covers y -1.35 to -1.05, clear of the bar, whose lower edge is
    // at -0.5. Neither probe can hit the other object.
    line->positions = {Vec3(-4.f, -1.2f, 0.f), Vec3(4.f, -1.2f, 0.f)};
    line->startWidth = line->endWidth = 0.3f;
    line->style = LineRenderer::Style::Solid;
    line->additive = false;
    line->startColor = line->endColor = Color(1.f, 0.f, 0.f);
    ts.Step();

    Bitmap img = renderer->Capture(200, 100);
    Camera* cam = Camera::Main(ts.scene());
    // The probe points are projected through the camera, so the test doesn't depend on its field
    // of view. The projected y counts from the bottom and is flipped for the bitmap.
    Vec3 centre = cam->WorldToScreenPoint(Vec3(0.f), Vec2(200.f, 100.f));
    Px c = At(img, int(centre.x), 99 - int(centre.y));
    EXPECT_GT(c.g, 200);
    EXPECT_LT(c.r, 40);
    Vec3 onBeam = cam->WorldToScreenPoint(Vec3(2.f, -1.2f, 0.f), Vec2(200.f, 100.f));
    Px b = At(img, int(onBeam.x), 99 - int(onBeam.y));
    EXPECT_GT(b.r, 200);
    EXPECT_LT(b.g, 40);
}

TEST_F(RenderScene, ModelPictureIsOpaqueOnlyWhereTheModelIs) {
    Node* model = ts->CreateNode("Model");
    // At x = 50 the model is far outside the scene camera's view, so the picture has to be framed
    // on the model itself.
    model->SetPosition(Vec3(50.f, 0.f, 0.f));
    model->AddComponent<MeshRenderer>()->mesh = meshes::Sphere(1.f, 12, 8, Color(1.f, 0.5f, 0.f));
    Bitmap pic = renderer->RenderModelPicture(model, 64, 64);
    EXPECT_GT(pic.at(32, 32)[3], 200);
    EXPECT_EQ(pic.at(1, 1)[3], 0);

    // Pictures are taken while a scene loads, under a root that is not active yet; a part
    // switched off inside the model stays out of the picture.
    Node* hidden = ts->CreateNode("NotShownYet");
    hidden->SetActive(false);
    model->SetParent(hidden);
    Node* off = ts->CreateNode("Off", model);
    // The part sits 3 units up, clear of the radius-1 sphere. If it were drawn, or merely counted
    // when framing the model, the picture would change.
    off->SetLocalPosition(Vec3(0.f, 3.f, 0.f));
    off->AddComponent<MeshRenderer>()->mesh = meshes::Sphere(1.f, 12, 8, Color(0.f, 0.f, 1.f));
    off->SetActive(false);
    Bitmap again = renderer->RenderModelPicture(model, 64, 64);
    // Comparing every byte also shows that the inactive parent makes no difference to the picture.
    EXPECT_EQ(again.pixels, pic.pixels);
}

// Pictures in a row share their targets: each starts clear, and a size seen before, after
// several others, gives the same picture as the first time.
TEST_F(RenderScene, PicturesInARowShowOnlyTheirOwnMesh) {
    MeshPtr orange = meshes::Sphere(1.f, 12, 8, Color(1.f, 0.5f, 0.f));
    MeshPtr blue = meshes::Box(Vec3(1.f, 0.2f, 1.f), Color(0.f, 0.f, 1.f));
    const Bitmap first = renderer->RenderMeshPicture(orange, 64, 48);
    ASSERT_GT(first.at(32, 24)[3], 200);
    EXPECT_EQ(first.at(1, 1)[3], 0);

    const Bitmap empty = renderer->RenderMeshPicture(nullptr, 64, 48);
    EXPECT_TRUE(std::all_of(empty.pixels.begin(), empty.pixels.end(), [](uint8_t v) { return v == 0; }))
        << "a picture of nothing after one of a sphere is all clear";
    const Bitmap flat = renderer->RenderMeshPicture(blue, 64, 48);
    EXPECT_NE(flat.pixels, first.pixels);
    for (int size : {16, 24, 32, 40, 56, 72}) {
        const Bitmap other = renderer->RenderMeshPicture(blue, size, size);
        EXPECT_EQ(other.width, size);
        EXPECT_EQ(other.height, size);
        EXPECT_GT(other.at(size / 2, size / 2)[3], 200) << size;
    }
    EXPECT_EQ(renderer->RenderMeshPicture(orange, 64, 48).pixels, first.pixels);
    // A frame drawn between pictures goes to the window, and the next picture is unchanged.
    renderer->Render();
    EXPECT_EQ(renderer->RenderMeshPicture(orange, 64, 48).pixels, first.pixels);
}

// Pictures and plain colours from different atlas pages, laid over one another: one draw for the
// canvas, each in its own colour and in the order of the tree.
TEST_F(RenderScene, UiFromSeveralAtlasPagesKeepsItsOrderInOneDraw) {
    auto solid = [](int w, int h, Color c) {
        Bitmap b(w, h);
        for (int i = 0; i < w * h; ++i) {
            uint8_t* p = &b.pixels[size_t(i) * 4];
            p[0] = uint8_t(c.r * 255.f), p[1] = uint8_t(c.g * 255.f), p[2] = uint8_t(c.b * 255.f), p[3] = 255;
        }
        return b;
    };
    // A picture as large as a page cannot share the first one; the small one goes there.
    ui::SpritePtr big = ui::SpriteLibrary::Create(solid(ui::Atlas::kPageSize - 2, ui::Atlas::kPageSize - 2, Color(0.f, 1.f, 0.f)));
    ui::SpritePtr small = ui::SpriteLibrary::Create(solid(8, 8, Color(0.f, 0.f, 1.f)));
    ASSERT_GT(big->region.w, 0);
    ASSERT_NE(big->region.page, small->region.page);

    ui::Canvas* canvas = ui::CreateCanvas(ts.scene(), "Canvas", Vec2(200.f, 100.f));
    ui::CreateImage(canvas->node(), "Red", Vec2(-50.f, 0.f), Vec2(100.f, 100.f), Color(1.f, 0.f, 0.f));
    ui::CreateImage(canvas->node(), "Green", Vec2(0.f, 0.f), Vec2(100.f, 100.f), Color(1.f, 1.f, 1.f))->sprite = big;
    ui::CreateImage(canvas->node(), "Blue", Vec2(12.5f, 0.f), Vec2(25.f, 100.f), Color(1.f, 1.f, 1.f))->sprite = small;
    ts.Step();

    Bitmap img = renderer->Capture(200, 100);
    auto near = [](Px p, Px want) { return std::abs(p.r - want.r) < 8 && std::abs(p.g - want.g) < 8 && std::abs(p.b - want.b) < 8; };
    struct Band { int x0, x1; Px colour; const char* what; };
    for (const Band& b : {Band{2, 48, {255, 0, 0}, "red alone"}, Band{52, 98, {0, 255, 0}, "green over red"},
                          Band{102, 123, {0, 0, 255}, "blue over green"}, Band{127, 148, {0, 255, 0}, "green alone"},
                          Band{152, 198, {0, 0, 0}, "background"}})
        for (int x = b.x0; x < b.x1; x += 3) EXPECT_TRUE(near(At(img, x, 50), b.colour)) << b.what << " at x " << x;
    EXPECT_EQ(renderer->stats().uiDraws, 1);
}

}  // namespace
