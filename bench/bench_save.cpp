// What a catch writes: the collection file read and rewritten, the bar file rewritten, both
// flushed to disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/store/preference_store.h"
#include "game/data/game_data.h"
#include "game/data/static_string.h"

namespace {

class Bar : public game::MonsterBarAccess {
public:
    int SlotCount() const override { return 9; }
    int SlotIDMonster(int i) const override { return 100 + i; }
    int SlotUnlockAtLevel(int i) const override { return i * 3; }
    void SetSlot(int, int, int) override {}
    void AddEmptyButtonNotScroll() override {}
};

void BM_SaveCatch(benchmark::State& state) {
    engine::log::SetConsoleEnabled(false);
    auto dir = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    game::StaticString::Init(dir);
    auto prefs = engine::PreferenceStore::Open(":memory:");
    engine::Random rng(1);
    game::GameData data(*prefs, rng, nullptr, 10);
    for (int id = 1; id <= 60; ++id) data.SaveMonsterCollection(id);  // a player some way in
    Bar bar;
    int id = 0;
    for (auto _ : state) {
        data.SaveMonsterCollection(1 + (id++ % 120));
        data.SaveMonsterView(bar);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveCatch)->Unit(benchmark::kMillisecond);

// What a level result adds: the whole preference database copied to its backup, durably.
void BM_PreferenceBackup(benchmark::State& state) {
    engine::log::SetConsoleEnabled(false);
    auto dir = std::filesystem::temp_directory_path() / ("velmora-bench-backup-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    auto prefs = engine::PreferenceStore::Open((dir / "preferences.sqlite").string());
    for (int i = 0; i < 40; ++i) prefs->SetInt("key" + std::to_string(i), i);  // about as many as the game keeps
    for (auto _ : state) prefs->Backup();
    prefs.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PreferenceBackup)->Unit(benchmark::kMillisecond);

}  // namespace
