#pragma once
// The game controller's data operations: first-run preference defaults, the six save and
// load operations on the save files, and the arena table reads and writes.
//
// GameController owns one GameData and forwards its methods of the same names to it. Every
// load reads its file anew and every save rebuilds the record from the file's old content;
// nothing is cached.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/data/save_game.h"

namespace engine {
class PreferenceStore;
class Random;
}  // namespace engine

namespace game {

class TextTable;

// What the save operations need of the monster bar: its slot list, where index 0 is the
// slot-reward button and never saved or restored.
class MonsterBarAccess {
public:
    virtual ~MonsterBarAccess() = default;
    virtual int SlotCount() const = 0;
    virtual int SlotIDMonster(int i) const = 0;
    virtual int SlotUnlockAtLevel(int i) const = 0;
    virtual void SetSlot(int i, int IDMonster, int unlockAtLevel) = 0;
    // Appends one empty slot to the bar (without scrolling it into view).
    virtual void AddEmptyButtonNotScroll() = 0;
};

class GameData {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // `arenaTable` is the arena top-100 text table (may be null: no records); `gloveCount` the
    // number of glove models. The save paths come from StaticString.
    GameData(engine::PreferenceStore& prefs, engine::Random& rng, const TextTable* arenaTable, int gloveCount,
             Clock now = [] { return std::chrono::system_clock::now(); });

    // Writes a default for every preference key that has none; never overwrites a value.
    void InitializationSave();
    void InitializationArena();
    // Makes "saveRewardGloves" name a glove whose status is below 1. If every glove is owned
    // the stored index is kept (the draw would never end).
    void ChooseRewardGloves();

    void SaveMonsterView(const MonsterBarAccess& bar);
    void LoadMonsterView(MonsterBarAccess& bar);

    void SaveMonsterCollection(int IDMonster);
    std::vector<int> LoadMonsterCollection();

    void SaveGloves(int IDGloves, float status);
    std::vector<float> LoadGloves();

    void SaveCollectionReward(int IDCReward, bool status);
    std::vector<bool> LoadCollectionReward();

    void SaveDataRankArena(int rank, int avatar, const std::string& name, int monster1, int monster2, int monster3,
                           int monster4, int monster5, int point);
    // The arena table from its save file, else parsed from the text table.
    std::vector<ArenaData100> LoadAllDataRank();
    // Record rank - 1 of that table (a blank record if the rank is outside it).
    ArenaData100 LoadDataRank(int rank);

    static constexpr int kCollectionRewardCount = 9;

private:
    std::vector<float> DefaultGloves(float first) const;
    std::vector<ArenaData100> ArenaFromTable() const;

    engine::PreferenceStore& prefs_;
    engine::Random& rng_;
    const TextTable* arenaTable_;
    int gloveCount_;
    Clock now_;
};

}  // namespace game
