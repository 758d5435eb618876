// A recorded ten-level session (the built-in player from a fresh install, headless) replayed
// headless: from its data folder to its last frame, as a multiple of real time.
#include <unistd.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/platform/screen.h"
#include "game/autoplay/autoplay.h"
#include "game/scene/boot.h"
#include "game/replay/session.h"
#include "game/scene/main_scene.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps two benchmark processes apart, and emptying the folder on each call makes
// every use of the same name start as a fresh install.
fs::path Scratch(const char* name) {
    fs::path p = fs::temp_directory_path() / (std::string("velmora-bench-replay-") + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Records the session once per run of the benchmark program.
const fs::path& TenLevels() {
    // The static initialiser runs on the first call only, so later calls just hand back the path.
    static const fs::path file = [] {
        engine::log::SetConsoleLevel(engine::log::Level::Error);
        // The recording goes beside the data folder, not inside it, so it is no part of the folder
        // that StateDigest is given.
        fs::path data = Scratch("record"), rec = data.parent_path() / "velmora-bench-replay.rec";
        // The recorder and the game's clock below get this one start time.
        auto start = std::chrono::floor<std::chrono::seconds>(replay::Clock::now());
        std::string error;
        auto recorder = replay::Recorder::Start(rec, 1, 450, 800, data, start, error);
        engine::Scene scene(1);
        auto rt = BootGame(scene, data, error);
        if (!recorder || !rt) std::fprintf(stderr, "BM_Replay: %s\n", error.c_str());
        rt->clock = replay::SessionClock(scene, start);
        recorder->Attach(scene);
        std::FILE* sink = std::fopen("/dev/null", "w");
        autoplay::Run(scene, 10, [&] {
            recorder->BeforeStep(scene, 1.f / 60.f);
            scene.Step(1.f / 60.f);
            recorder->AfterStep();
        }, sink ? sink : stdout);
        if (sink) std::fclose(sink);
        // BM_Replay compares its own digest with the one stored here.
        recorder->Finish(replay::StateDigest(data));
        return rec;
    }();
    return file;
}

}  // namespace

static void BM_Replay(benchmark::State& state) {
    replay::Recording r;
    std::string error;
    // TenLevels is called before the timed loop, so making the recording does not count as replay
    // time.
    if (!replay::Load(TenLevels(), r, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double game = 0, wall = 0;
    bool same = true;
    for (auto _ : state) {
        // Emptying and filling the folder comes before t0: the benchmark's own time includes it,
        // x_real_time does not.
        fs::path data = Scratch("play");
        replay::WriteDataFolder(r, data, error);
        auto t0 = std::chrono::steady_clock::now();
        // Seed, window size and clock come from the recording, not from constants here, so the
        // replayed game starts under the recorded conditions.
        engine::Scene scene(r.seed);
        engine::Screen::Of(scene).width = r.windowWidth;
        engine::Screen::Of(scene).height = r.windowHeight;
        auto rt = BootGame(scene, data, error);
        rt->clock = replay::SessionClock(scene, replay::Clock::time_point(std::chrono::duration_cast<replay::Clock::duration>(
                                                    std::chrono::duration<double>(r.clock))));
        replay::Play(scene, r, [&](float dt) {
            scene.Step(dt);
            return true;
        });
        // One differing digest keeps the flag false for the remaining iterations. The digest is
        // taken before the wall time is read, so its cost counts.
        same = same && replay::StateDigest(data) == r.state;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        game += scene.time.time;
    }
    state.counters["game_s"] = game / double(state.iterations());
    // For example, 600 game seconds replayed in 3 wall seconds give 200.
    state.counters["x_real_time"] = wall > 0 ? game / wall : 0;
    state.counters["same_state"] = same ? 1 : 0;
}
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond)->Iterations(3);
