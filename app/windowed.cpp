#include "app/windowed.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <memory>

#include "app/demo_scene.h"
#include "app/session_app.h"
#include "game/autoplay/autoplay.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/application.h"
#include "engine/platform/device.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/store/folder_lock.h"
#include "engine/ui/atlas.h"
#include "engine/ui/event_system.h"
#include "game/scene/boot.h"
#include "game/scene/main_scene.h"

int RunWindowed(const Options& opt, const std::filesystem::path& dataDir, const replay::Recording* replaying) {
    const bool shot = !opt.screenshot.empty();
    // The content is read while the window opens and the loading screen waits.
    auto contentRead = opt.demo ? std::shared_future<std::shared_ptr<scene::GameContent>>{} : StartContentRead();
    engine::WindowConfig cfg;
    cfg.width = opt.windowWidth;
    cfg.height = opt.windowHeight;
    cfg.hidden = shot;
    cfg.vsync = !shot;
    std::string error;
    // A second game on this folder says so before it opens a window (the game takes the lock
    // for good when it boots).
    if (!opt.demo) {
        engine::FolderLock::Outcome lock;
        if (!engine::FolderLock::Acquire(dataDir, lock, error) && engine::FolderLock::Refuses(lock)) {
            std::fprintf(stderr, "velmora: %s\n", error.c_str());
            return 1;
        }
    }
    // The player's data and the loading screen get ready while the window opens: nothing else
    // touches the scene until both are done. The window outlives the scene (its GL objects).
    std::unique_ptr<engine::Window> window;
    engine::Scene scene(opt.seed);
    std::string bootError;
    std::future<std::unique_ptr<scene::GameRuntime>> boot;
    // Windowed sessions record themselves (into the data folder unless --record names a file),
    // starting from the data folder as it is before the game opens it.
    // Windowed play keeps the real clock unless --clock sets another; a replay keeps its own.
    const auto start = replaying   ? replay::Clock::time_point(std::chrono::duration_cast<replay::Clock::duration>(
                                       std::chrono::duration<double>(replaying->clock)))
                       : opt.clockSet ? replay::Clock::time_point(std::chrono::seconds(opt.clock))
                                      : std::chrono::floor<std::chrono::seconds>(replay::Clock::now());
    std::unique_ptr<replay::Recorder> recorder;
    if (!opt.demo && !shot && !replaying) {
        recorder = BeginRecording(opt, opt.record.empty() ? DefaultRecording(dataDir) : std::filesystem::path(opt.record), dataDir,
                                  start);
        if (!recorder && !opt.record.empty()) return 2;
    }
    if (!opt.demo)
        boot = std::async(std::launch::async, [&] {
            // The monster portraits take two pages of the UI atlas when the main scene is built;
            // made now, the pages are uploaded while the loading screen waits.
            engine::ui::Atlas::Instance().AddPages(2);
            return BootGame(scene, dataDir, bootError, contentRead);
        });
    window = engine::Window::Create(cfg, error);
    std::unique_ptr<scene::GameRuntime> runtime = boot.valid() ? boot.get() : nullptr;
    if (!window) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return 2;
    }
    if (!opt.demo && !runtime) {
        std::fprintf(stderr, "velmora: %s\n", bootError.c_str());
        return 1;
    }

    auto& screen = engine::Screen::Of(scene);
    auto syncScreen = [&] {
        screen.width = window->drawableWidth();
        screen.height = window->drawableHeight();
        screen.dpiScale = window->dpiScale();
    };
    syncScreen();
    auto& events = engine::ui::EventSystem::Of(scene);
    events.onTextInputChanged = [&](bool on) { window->SetTextInput(on); };
    events.onTextInputArea = [&](engine::Vec2 min, engine::Vec2 size) { window->SetTextInputArea(min, size); };
    // The game answers back itself (it quits from home); the demo scene quits on it.
    auto& app = engine::Application::Of(scene);
    if (opt.demo) events.SetBackHandler([&app] { app.Quit(); });
    auto quit = [&app] { return app.quitRequested(); };
    engine::audio::AudioSystem::Of(scene).Open(shot ? engine::audio::Backend::Null : engine::audio::Backend::Device);
    auto* renderer = scene.AddSystem<engine::Renderer>(&scene);
    if (opt.demo) {
        BuildDemoScene(scene);
    } else {
        runtime->debugTools = opt.debug;
        if (recorder || replaying || opt.clockSet) runtime->clock = replay::SessionClock(scene, start);
        if (recorder) recorder->Attach(scene);
    }
    auto step = [&](float dt) {
        if (recorder) recorder->BeforeStep(scene, dt);
        scene.Step(dt);
        if (recorder) recorder->AfterStep();
    };

    if (shot) {
        // Game logic steps 1/60 s per frame up to the asked time; only the last frame is drawn.
        // With --autoplay the built-in player plays until then, so a moment of play can be seen.
        renderer->enabled = false;
        const float dt = 1.f / 60.f;
        const auto reached = [&] { return scene.time.time + 1e-6 >= opt.at; };
        if (opt.autoplay > 0 || opt.autoplayArena > 0) {
            struct TimeReached {};
            std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink(std::fopen("/dev/null", "w"), std::fclose);
            try {
                PlayBot(opt, scene, [&] {
                    if (reached()) throw TimeReached{};
                    scene.Step(dt);
                }, sink ? sink.get() : stdout);
            } catch (const TimeReached&) {
            }
        }
        while (!reached()) scene.Step(dt);
        engine::Bitmap img = renderer->Capture(window->width(), window->height());
        if (!engine::WritePng(opt.screenshot, img)) {
            std::fprintf(stderr, "velmora: cannot write %s\n", opt.screenshot.c_str());
            return 1;
        }
        return 0;
    }

    engine::device::SetKeepScreenOn(true);
    // Without vsync in effect the frames would come as fast as the machine draws them.
    engine::SystemPacerClock clock;
    engine::FramePacer pacer(clock, window->refreshRate());
    if (replaying) {
        // The recording's frames at the screen's pace; live input is read only for closing.
        std::vector<engine::InputEvent> ignored;
        bool closed = false;
        replay::Play(scene, *replaying, [&](float dt) {
            ignored.clear();
            if (!window->PumpEvents(ignored) || quit()) {
                closed = true;
                return false;
            }
            scene.Step(dt);
            window->SwapBuffers();
            pacer.EndFrame();
            return true;
        });
        return closed ? 0 : EndSession(nullptr, replaying, dataDir);
    }
    if (opt.autoplay > 0 || opt.autoplayArena > 0) {
        // Attract mode: the built-in player at the pace of the screen; closing the window stops it.
        std::vector<engine::InputEvent> pending;
        auto frame = [&] {
            pending.clear();
            if (!window->PumpEvents(pending) || quit()) std::exit(0);
            for (auto& e : pending) events.Post(e);
            syncScreen();
            step(1.f / 60.f);
            window->SwapBuffers();
            pacer.EndFrame();
        };
        int rc = ReportBot(opt, PlayBot(opt, scene, frame, stdout));
        return std::max(rc, recorder ? EndSession(recorder.get(), nullptr, dataDir) : 0);
    }
    double last = engine::Window::Now();
    std::vector<engine::InputEvent> input;
    for (long long frame = 0; !quit() && (opt.frames < 0 || frame < opt.frames); ++frame) {
        input.clear();
        if (!window->PumpEvents(input)) break;
        for (auto& e : input) events.Post(e);
        syncScreen();
        double now = engine::Window::Now();
        float dt = float(std::clamp(now - last, 0.0, 0.1));
        last = now;
        step(dt);
        window->SwapBuffers();
        if (!scene.isLoading()) pacer.EndFrame();  // a scene being built goes as fast as it can
    }
    return recorder ? EndSession(recorder.get(), nullptr, dataDir) : 0;
}
