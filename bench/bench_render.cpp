// Frame cost of the renderer on this machine's GL (offscreen, 720 x 1280): 20 models of about
// 2,000 triangles, 30 particles, a sea, a sky and a full screen of UI.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "engine/core/node.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/ui/builder.h"

using namespace engine;

static void BuildBenchScene(Scene& s) {
    Node* cam = s.CreateNode("Camera");
    cam->SetTag("MainCamera");
    cam->SetPosition(Vec3(0.f, 4.f, -12.f));
    cam->LookAt(Vec3(0.f, 1.f, 4.f));
    cam->AddComponent<Camera>();
    s.CreateNode("Key")->AddComponent<Light>();
    s.CreateNode("Ground")->AddComponent<MeshRenderer>()->mesh = meshes::Plane(Vec2(60.f), 8, 8, Color(0.4f, 0.7f, 0.3f));
    s.CreateNode("Sea")->AddComponent<Sea>();
    for (int i = 0; i < 20; ++i) {
        Node* n = s.CreateNode("Model" + std::to_string(i));
        // Five columns by four rows, 3 units apart: i = 7 gives x = 0, z = 3. At y = 1 a sphere of
        // radius 1 just touches the ground.
        n->SetPosition(Vec3(float(i % 5) * 3.f - 6.f, 1.f, float(i / 5) * 3.f));
        auto* mr = n->AddComponent<MeshRenderer>();
        // Each model gets its own colour. From i = 13 the green byte carries into red, which does
        // no harm: the last one, i = 19, is 0xef3ee0 and still fits 24 bits.
        mr->mesh = meshes::Sphere(1.f, 32, 32, Color::FromHex(0x3080e0 + unsigned(i) * 0x0a0a00u));  // ~2,000 triangles
    }
    Node* fx = s.CreateNode("Fx");
    fx->SetPosition(Vec3(0.f, 2.f, 2.f));
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->looping = true;
    ps->burstCount = 30;
    // Equal limits give all particles of a burst the same lifetime, so the 30 go out together.
    ps->lifetimeMin = ps->lifetimeMax = 0.99f;

    ui::Canvas* c = ui::CreateCanvas(s, "HUD");
    Node* root = c->node();
    ui::CreateText(root, "Title", "Level 128", Vec2(0.f, 560.f), Vec2(600.f, 100.f), 64.f);
    ui::CreateImage(root, "TopBar", Vec2(0.f, 600.f), Vec2(720.f, 160.f), Color(0.f, 0.f, 0.f, 0.3f), "Panel");
    for (int i = 0; i < 8; ++i) {
        // Even indices go left and odd ones right, and i / 2 is the row: i = 5 lands at x = 280, y
        // = 300 - 2 * 140 = 20.
        ui::CreateButton(root, "Side" + std::to_string(i), "B" + std::to_string(i), Vec2(i % 2 ? 280.f : -280.f, 300.f - float(i / 2) * 140.f),
                         Vec2(120.f, 120.f));
    }
    ui::CreateButton(root, "Play", "PLAY", Vec2(0.f, -300.f), Vec2(360.f, 130.f));
    ui::CreateSlider(root, "Progress", Vec2(0.f, 450.f), Vec2(500.f, 40.f));
    ui::Image* dial = ui::CreateImage(root, "Dial", Vec2(0.f, 150.f), Vec2(160.f, 160.f), Color(1.f, 0.8f, 0.2f), "Circle");
    dial->type = ui::Image::Type::Filled;
    dial->fillAmount = 0.6f;
    ui::ScrollRect* bar = ui::CreateScrollList(root, "MonsterBar", Vec2(0.f, -520.f), Vec2(700.f, 160.f), true);
    // Twelve slots 135 apart plus a margin make 1,635, well over the 700 of the list, so part of
    // the content lies outside the visible area. A slot is 120 wide, which leaves gaps of 15.
    bar->content->sizeDelta = Vec2(12.f * 135.f + 15.f, 0.f);
    for (int i = 0; i < 12; ++i) {
        ui::Button* b = ui::CreateButton(bar->content->node(), "Slot" + std::to_string(i), "Mon " + std::to_string(i), Vec2(0.f), Vec2(120.f, 120.f));
        auto* rt = b->node()->GetComponent<ui::RectTransform>();
        // Anchored to the left edge, so the x below counts from there: the first slot's centre at
        // 75 puts its left side at 15.
        rt->SetAnchor(Vec2(0.f, 0.5f));
        rt->anchoredPosition = Vec2(float(i) * 135.f + 75.f, 0.f);
    }
    bar->node()->AddComponent<ui::ScrollRectOcclusion>();
    ui::CreateText(root, "Hint", "Drag to aim, release to throw — café, señor, über!", Vec2(0.f, -380.f), Vec2(640.f, 80.f), 30.f);
}

static void BM_RenderFrame(benchmark::State& state) {
    // Must come before the window is created, when SDL picks its driver. The last argument 0 keeps
    // a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowConfig cfg;
    cfg.width = 720;
    cfg.height = 1280;
    // With vsync on, the swap could wait for the display and the result would show its refresh
    // rate.
    cfg.vsync = false;
    cfg.hidden = true;
    std::string err;
    auto window = Window::Create(cfg, err);
    if (!window) {
        state.SkipWithError(err.c_str());
        return;
    }
    {  // the scene (and its GL objects) goes before the window's context
        Scene scene(1);
        auto& screen = Screen::Of(scene);
        screen.width = window->drawableWidth();
        screen.height = window->drawableHeight();
        auto* renderer = scene.AddSystem<Renderer>(&scene);
        BuildBenchScene(scene);
        for (int i = 0; i < 3; ++i) scene.Step(1.f / 60.f);  // uploads and glyphs out of the way
        // Drains the GL work queued by the warm-up frames, which the first timed frame would
        // otherwise pay for.
        glFinish();
        for (auto _ : state) {
            scene.Step(1.f / 60.f);
            // GL calls may only queue work; waiting here makes the timed frame include the drawing
            // itself.
            glFinish();
            window->SwapBuffers();
        }
        // kIsRate divides the frame count by the measured time. The two counters after it hold the
        // renderer's figures as they stand after the last frame, not averages.
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["triangles"] = renderer->stats().triangles;
        state.counters["drawCalls"] = renderer->stats().drawCalls;
    }
}
// Real time is used because CPU time would miss the part of glFinish spent waiting for the GPU.
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
