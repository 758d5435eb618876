// velmora on a page: the game in the browser's canvas, one frame per animation frame of the
// page. The data folder (/data) is the browser's storage, mounted and read by the page script
// before this starts; the content (/content) comes with the page.
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/spare_time.h"
#include "engine/core/scene.h"
#include "engine/crash/crash_handler.h"
#include "engine/platform/application.h"
#include "engine/platform/device.h"
#include "engine/platform/pixel_ratio.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/store/durable_web.h"
#include "engine/store/storage_status.h"
#include "engine/ui/atlas.h"
#include "engine/ui/event_system.h"
#include "game/scene/boot.h"
#include "game/scene/content_error.h"
#include "game/scene/main_scene.h"

extern "C" {
// page script: what the last frame's callback took, for window.velmoraStats.
void velmora_frame_cost(double ms);
// page script: the loading bar ends, the canvas shows.
void velmora_started();
// page script: the game cannot start; the loading screen says why instead of waiting on.
void velmora_start_failed(const char* why);
void velmora_count_frame();  // state_web.cpp
// page script: the device's pixels per point, whether the page fixed the canvas at it, and the
// ratio the canvas is drawn at (0: the device's).
double velmora_device_pixel_ratio();
int velmora_pixel_ratio_fixed();
double velmora_pixel_ratio();
void velmora_set_pixel_ratio(double ratio);
}

namespace {

// Everything lives as long as the page; the window outlives the scene (its GL objects).
struct Game {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Scene> scene;
    std::unique_ptr<scene::GameRuntime> runtime;
    engine::Renderer* renderer = nullptr;
    std::vector<engine::InputEvent> input;
    double last = 0.0;
    double lastFrame = 0.0;  // when the previous animation frame began (ms)
    double judgeFrom = 0.0;  // frames before this (ms) do not move the pixel ratio
    bool warnedStorage = false;
    engine::PixelRatioGovernor pixels{1.0};
};
Game* g_game = nullptr;
// Each frame of the loading screen costs the browser a full draw of the canvas (some 100 ms
// software-drawn at a phone's pixel ratio), so a scene is built in as few frames as it takes.
constexpr double kLoadingBudgetMs = 150.0;
constexpr double kMaxStep = 0.1;     // seconds of game time one step may take
constexpr double kMaxCatchUp = 0.5;  // seconds of a late frame that are caught up
constexpr double kSpareSliceMs = 8.0;  // queued work done at a time between frames

// Queued work (the content, then meshes and sounds) runs between frames, in slices, while the
// browser shows the last frame: a software-drawn canvas leaves the page's thread idle for much
// of each frame. It starts after a frame, so the loading screen is drawn first.
bool g_spareRunning = false;
double g_spareMs = 0.0;  // spent on it since the last frame: the game's work, not the drawing's
void SpareSlice(void*) {
    const double start = emscripten_get_now();
    g_spareRunning = engine::spare::Run(kSpareSliceMs) > 0;
    g_spareMs += emscripten_get_now() - start;
    if (g_spareRunning) {
        emscripten_set_timeout(SpareSlice, 0, nullptr);
    } else {
        static bool told = false;
        if (!told) engine::log::Info("start-up: the content, its meshes and sounds are made {:.2f} s into the page", emscripten_get_now() / 1000.0);
        told = true;
    }
}
void StartSpareWork() {
    if (g_spareRunning || engine::spare::Pending() == 0) return;
    g_spareRunning = true;
    emscripten_set_timeout(SpareSlice, 0, nullptr);
}

// Steps the canvas's pixel ratio down when frames keep missing their time.
void GovernPixels(Game& g, double start, double work, bool loading) {
    const double interval = (start - g.lastFrame) / 1000.0;
    g.lastFrame = start;
    const double device = velmora_device_pixel_ratio();
    if (device != g.pixels.deviceRatio()) {
        g.pixels.Reset(device);
        velmora_set_pixel_ratio(0.0);
        return;
    }
    // Start-up work (a scene building, queued work between frames, the first portraits and
    // glyphs after it) says nothing of what drawing costs: frames are judged from a while after.
    constexpr double kCalmAfterMs = 1500.0;
    if (loading || g_spareRunning) g.judgeFrom = start + kCalmAfterMs;
    if (start < g.judgeFrom || velmora_pixel_ratio_fixed()) {
        g.pixels.Skip();
        return;
    }
    if (g.pixels.Frame(interval, work / 1000.0)) {
        engine::log::Info("frames are late: the canvas now draws {:.1f} pixels per point (the device has {:.1f})",
                          g.pixels.ratio(), g.pixels.deviceRatio());
        velmora_set_pixel_ratio(g.pixels.ratio());
    }
}

void Frame() {
    Game& g = *g_game;
    const double start = emscripten_get_now();
    const bool loading = g.scene->isLoading();
    g.input.clear();
    g.window->PumpEvents(g.input);  // a page is never closed from inside: closing ends it
    auto& events = engine::ui::EventSystem::Of(*g.scene);
    for (auto& e : g.input) events.Post(e);
    auto& screen = engine::Screen::Of(*g.scene);
    screen.width = g.window->drawableWidth();
    screen.height = g.window->drawableHeight();
    screen.dpiScale = g.window->dpiScale();
    auto step = [&g] {
        const double now = engine::Window::Now();
        const float dt = float(std::clamp(now - g.last, 0.0, kMaxStep));
        g.last = now;
        g.scene->Step(dt);
    };
    try {
        g.renderer->enabled = false;
        // A scene being built goes as fast as it can, as on the desktop: its steps fill most of
        // the frame, and only the last one is drawn.
        while (g.scene->isLoading() && emscripten_get_now() - start < kLoadingBudgetMs) step();
        // A slow frame (a software-rendered canvas can take 100-300 ms) is caught up in undrawn
        // steps of kMaxStep, the longest step the game takes, so game time (its slides and
        // timers) keeps pace with the clock; more than kMaxCatchUp behind is let go.
        const double now = engine::Window::Now();
        g.last = std::max(g.last, now - kMaxCatchUp);
        while (!g.scene->isLoading() && now - g.last > kMaxStep) {
            g.scene->Step(float(kMaxStep));
            g.last += kMaxStep;
        }
        g.renderer->enabled = true;
        step();
    } catch (const content::ContentError& e) {
        engine::log::Error("velmora: {}", e.what());
        emscripten_cancel_main_loop();
        throw;
    }
    velmora_count_frame();
    if (static bool built = false; !built && loading && !g.scene->isLoading()) {
        built = true;
        engine::log::Info("start-up: the game is built {:.2f} s into the page", emscripten_get_now() / 1000.0);
    }
    const double work = emscripten_get_now() - start;
    velmora_frame_cost(work);
    GovernPixels(g, start, work + g_spareMs, loading || g.scene->isLoading());
    g_spareMs = 0.0;
    StartSpareWork();
}

}  // namespace

int main() {
    const std::filesystem::path dataDir = "/data";
    std::string error;
    if (!engine::crash::Install(dataDir / "crashes", error)) engine::log::Warn("{}", error);
    auto* g = new Game;
    g_game = g;
    engine::WindowConfig cfg;
    g->window = engine::Window::Create(cfg, error);
    if (!g->window) {
        engine::log::Error("velmora: {}", error);
        velmora_start_failed(error.c_str());
        return 2;
    }
    g->scene = std::make_unique<engine::Scene>(1);
    // The monster portraits take two pages of the UI atlas when the main scene is built.
    engine::ui::Atlas::Instance().AddPages(2);
    // The loading screen shows first. Between its first frames come the sound device (a browser
    // plays nothing before the first tap anyway, and music started before it opens is heard once
    // it does), the content, then its meshes and sounds; the main scene's first step reads
    // whatever content is not read by then.
    engine::spare::Post([] { engine::audio::AudioSystem::Of(*g_game->scene).Open(engine::audio::Backend::Device); });
    auto content = std::async(std::launch::deferred, [] {
                       return scene::LoadContent(engine::ContentDir(), scene::ContentPrep::Later);
                   }).share();
    engine::spare::Post([content] { content.wait(); });
    g->runtime = BootGame(*g->scene, dataDir, error, content);
    if (!g->runtime) {
        engine::log::Error("velmora: {}", error);
        velmora_start_failed(error.c_str());
        return 1;
    }
    auto& events = engine::ui::EventSystem::Of(*g->scene);
    events.onTextInputChanged = [](bool on) { g_game->window->SetTextInput(on); };
    events.onTextInputArea = [](engine::Vec2 min, engine::Vec2 size) { g_game->window->SetTextInputArea(min, size); };
    g->renderer = g->scene->AddSystem<engine::Renderer>(g->scene.get());
    // Phones show the canvas at two or three pixels per point; the 3D scene is drawn at about one
    // pixel per point of a phone's screen and scaled up, while text and the UI stay sharp.
    g->renderer->maxScenePixels = 400 * 860;
    engine::device::SetKeepScreenOn(true);
    if (!engine::storage::web::Persistent())
        engine::storage::ReportFailure(engine::storage::Writer::SaveFiles, engine::storage::Fault::Other,
                                       "cannot keep the data folder in the browser's storage",
                                       "this browser keeps nothing for this page (private mode?)");
    g->last = engine::Window::Now();
    g->lastFrame = emscripten_get_now();
    g->pixels.Reset(velmora_device_pixel_ratio());
    g->pixels.Resume(velmora_pixel_ratio());
    engine::log::Info("start-up: the loading screen shows {:.2f} s into the page", emscripten_get_now() / 1000.0);
    velmora_started();
    // The browser calls Frame once per animation frame (its own vsync); main returns and the
    // page lives on.
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}
