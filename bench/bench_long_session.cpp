// A long session: the built-in player plays 100 levels of the main line in one process from a
// fresh install. A game left running must neither slow down nor keep growing.
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "game/autoplay/autoplay.h"
#include "game/scene/boot.h"
#include "game/scene/main_scene.h"
#include "game/level/game_controller.h"
#include "game/ui/ui_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

double HeapMB() {
    struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / 1e6;
}

double ResidentMB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

struct Mark {
    double wall = 0, game = 0, heap = 0, resident = 0, monsterSeconds = 0;
};

// The built-in player prints one line per level: a mark is taken at each.
struct Marks {
    engine::Scene* scene = nullptr;
    Clock::time_point start = Clock::now();
    std::vector<Mark> at;
    double monsterSeconds = 0;  // game seconds times the monsters on the field, summed
    void Take() {
        at.push_back({std::chrono::duration<double>(Clock::now() - start).count(), scene->time.time, HeapMB(),
                      ResidentMB(), monsterSeconds});
    }
    static ssize_t Write(void* self, const char* buf, size_t n) {
        if (n >= 6 && std::strncmp(buf, "level=", 6) == 0) static_cast<Marks*>(self)->Take();
        return ssize_t(n);
    }
};

}  // namespace

static void BM_LongSession(benchmark::State& state) {
    constexpr int kLevels = 100;
    engine::log::SetConsoleLevel(engine::log::Level::Error);
    for (auto _ : state) {
        auto dir = std::filesystem::temp_directory_path() / ("velmora-bench-long-session-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Scene scene(1);
        std::string error;
        auto rt = BootGame(scene, dir, error);
        if (!rt) {
            state.SkipWithError(error.c_str());
            return;
        }
        Marks marks;
        marks.scene = &scene;
        auto step = [&] {
            scene.Step(1.f / 60.f);
            if (auto* gc = GameController::ins)
                marks.monsterSeconds += double(gc->listPlayerMonster.size() + gc->listEnemyMonster.size()) / 60.0;
        };
        for (int i = 0; i < 600 && !(UIManager::ins && UIManager::ins->currentScreen == ScreenX::SHome); ++i) step();
        marks.Take();  // home, before the first level
        cookie_io_functions_t io{nullptr, &Marks::Write, nullptr, nullptr};
        std::FILE* out = fopencookie(&marks, "w", io);
        std::setvbuf(out, nullptr, _IOLBF, 0);
        auto r = autoplay::Run(scene, kLevels, step, out);
        std::fclose(out);
        const size_t n = marks.at.size() - 1;
        if (r.stalled || n < 20) {
            state.SkipWithError("the built-in player stalled");
            return;
        }
        // Wall seconds per game second over the levels (from, to].
        auto pace = [&](size_t from, size_t to) {
            return (marks.at[to].wall - marks.at[from].wall) / (marks.at[to].game - marks.at[from].game);
        };
        double first = pace(0, 10), last = pace(n - 10, n);
        state.counters["first10_ms_per_game_s"] = first * 1e3;
        state.counters["last10_ms_per_game_s"] = last * 1e3;
        state.counters["ratio"] = last / first;
        // The first levels (the tutorial, small waves) are lighter than the rest: the same
        // comparison from the second ten on shows whether the game itself slows down.
        state.counters["ratio_after10"] = last / pace(10, 20);
        // Later fights hold more monsters (a bigger bar, more thrown at once): wall time per
        // monster on the field per game second compares like with like.
        auto perMonster = [&](size_t from, size_t to) {
            return (marks.at[to].wall - marks.at[from].wall) / (marks.at[to].monsterSeconds - marks.at[from].monsterSeconds);
        };
        state.counters["first10_ms_per_monster_s"] = perMonster(0, 10) * 1e3;
        state.counters["last10_ms_per_monster_s"] = perMonster(n - 10, n) * 1e3;
        state.counters["ratio_per_monster"] = perMonster(n - 10, n) / perMonster(0, 10);
        // From home before the first level (pools and caches meet their first uses early on),
        // and from level 10 on, once they have.
        state.counters["heap_growth_MB"] = marks.at[n].heap - marks.at[0].heap;
        state.counters["heap_growth_after10_MB"] = marks.at[n].heap - marks.at[10].heap;
        state.counters["rss_growth_MB"] = marks.at[n].resident - marks.at[0].resident;
        state.counters["game_s"] = marks.at[n].game;
    }
}
BENCHMARK(BM_LongSession)->Unit(benchmark::kSecond)->Iterations(1);
