/*
 * Fills in missing preferences and reads and rewrites the save files, each of which uses one
 * member of the SaveGame record. File reads go through Existing, which tells a file that gives no
 * record from one that cannot be read just now. The savers that change a single entry load the old
 * record, alter it and write it back whole, and give up when the file is unavailable. The loaders
 * fall back on defaults or on the arena text table when there is no record.
 */
#include "game/data/game_data.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/store/preference_store.h"
#include "game/data/data_dir.h"
#include "game/data/save_system.h"
#include "game/data/static_string.h"
#include "game/data/text_table.h"

namespace game {

namespace {
using SS = StaticString;

// The stored record of a file, or none if the file is missing or damaged (a damaged file has
// been moved aside by then, so starting afresh loses nothing). `unavailable` tells that the
// file is there but could not be read now: a save must then leave it alone.
struct Old {
    std::optional<SaveGame> save;
    bool unavailable = false;
    // Only valid after the bool test has passed, since it dereferences the optional unchecked.
    const SaveGame* operator->() const { return &*save; }
    explicit operator bool() const { return save.has_value(); }
};

// A missing file leaves both fields at their defaults, so callers treat it as a fresh start rather
// than as unavailable.
Old Existing(const std::string& path) {
    Old old;
    if (SaveSystem::FileExists(path)) old.save = SaveSystem::LoadData(path, &old.unavailable);
    return old;
}

ArenaData100 BlankRecord(int rank) {
    ArenaData100 d;
    d.rankArena = rank;
    return d;
}
}  // namespace

// The store, the random source and the table are held by reference or pointer and must outlive
// this object. A negative glove count becomes 0, which the later casts to size_t rely on.
GameData::GameData(engine::PreferenceStore& prefs, engine::Random& rng, const TextTable* arenaTable, int gloveCount,
                   Clock now)
    : prefs_(prefs), rng_(rng), arenaTable_(arenaTable), gloveCount_(std::max(gloveCount, 0)), now_(std::move(now)) {}

void GameData::InitializationSave() {
    auto def = [&](const std::string& key, int value) {
        if (!prefs_.HasKey(key)) prefs_.SetInt(key, value);
    };
    def(SS::saveLevel, 1);
    def(SS::savePreLevel, 0);
    def(SS::saveLevelLoop, 0);
    def(SS::saveMusic, 1);
    def(SS::saveSound, 1);
    def(SS::saveVibration, 0);
    def(SS::saveBuff, -1);
    def(SS::saveTicket, 3);
    def(SS::saveCollectionRewardClaimed, 0);
    def(SS::saveUsingGloves, 0);
    def(SS::saveWatchVideoMonsterBox, 0);
    def(SS::checkFirstTimePlay, 1);
    // A new player's last claim is dated 24 hours back, so it is already a day old on the first
    // run.
    if (!prefs_.HasKey(SS::saveTimeLastDailyClaim))
        prefs_.SetString(SS::saveTimeLastDailyClaim, EncodeDateTimeText(now_() - std::chrono::hours(24)));
    def(SS::saveDailyClaimed, 0);
    // These two come with the defaults because they follow the same rule of filling gaps, but draw
    // some of their values at random.
    InitializationArena();
    ChooseRewardGloves();
}

void GameData::InitializationArena() {
    auto def = [&](const std::string& key, int value) {
        if (!prefs_.HasKey(key)) prefs_.SetInt(key, value);
    };
    def(SS::saveAvatar, 1);
    def(SS::saveUpRankPoint, 0);
    if (!prefs_.HasKey(SS::saveArenaRank)) prefs_.SetInt(SS::saveArenaRank, rng_.Range(1403, 1998));
    if (!prefs_.HasKey(SS::saveArenaPoint)) prefs_.SetInt(SS::saveArenaPoint, rng_.Range(1250, 1750));
    // The name is built from the stored rank, so the rank must be written first: rank 1500 gives
    // "Player 1500".
    if (!prefs_.HasKey(SS::saveArenaName))
        prefs_.SetString(SS::saveArenaName, "Player " + std::to_string(prefs_.GetInt(SS::saveArenaRank)));
    for (const std::string* key : {&SS::saveArenaMonster0, &SS::saveArenaMonster1, &SS::saveArenaMonster2,
                                   &SS::saveArenaMonster3, &SS::saveArenaMonster4})
        def(*key, -1);
    if (!prefs_.HasKey(SS::saveLastRefreshRank)) prefs_.SetString(SS::saveLastRefreshRank, EncodeDateTimeText(now_()));
}

// Draws an index when none is stored, then draws again until it names a glove with a status below
// 1. A stored index that already does so is kept, so the reward stays the same between runs until
// that glove's status reaches 1.
void GameData::ChooseRewardGloves() {
    if (gloveCount_ == 0) return;
    if (!prefs_.HasKey(SS::saveRewardGloves)) prefs_.SetInt(SS::saveRewardGloves, rng_.Range(0, gloveCount_));
    std::vector<float> status = LoadGloves();  // at least gloveCount_ entries
    // Only the first gloveCount_ entries count here, because the draws are made for that range; a
    // longer file may hold more.
    if (std::none_of(status.begin(), status.begin() + gloveCount_, [](float s) { return s < 1.0f; })) return;
    for (;;) {
        int index = prefs_.GetInt(SS::saveRewardGloves);
        // The range test comes first because the stored index may be negative or past the end of
        // the list. Such an index is drawn anew like that of an owned glove.
        if (index >= 0 && size_t(index) < status.size() && status[size_t(index)] < 1.0f) return;
        prefs_.SetInt(SS::saveRewardGloves, rng_.Range(0, gloveCount_));
    }
}

// --- monster bar ----------------------------------------------------------------------------

void GameData::SaveMonsterView(const MonsterBarAccess& bar) {
    // The bar holds everything this file stores, so the record is built from it alone without
    // reading the old file.
    int n = std::max(bar.SlotCount(), 0);
    SaveGame s;
    // Entry 0 stays 0 as a placeholder, so that an array index equals its slot index when the bar
    // is restored.
    s.arrayIDMonster = std::vector<int32_t>(size_t(n), 0);
    s.arrayLvUnlock = std::vector<int32_t>(size_t(n), 0);
    for (int i = 1; i < n; ++i) {
        (*s.arrayIDMonster)[size_t(i)] = bar.SlotIDMonster(i);
        (*s.arrayLvUnlock)[size_t(i)] = bar.SlotUnlockAtLevel(i);
    }
    SaveSystem::SaveData(s, SS::pathSaveMonsterView);
}

void GameData::LoadMonsterView(MonsterBarAccess& bar) {
    Old s = Existing(SS::pathSaveMonsterView);
    // Without a stored bar the current one is left as it is.
    if (!s || !s->arrayIDMonster) return;
    const std::vector<int32_t>& ids = *s->arrayIDMonster;
    for (size_t i = 1; i < ids.size(); ++i) {
        // The saved bar may be longer than the current one, so it grows by one slot at a time as
        // the entries need them.
        if (int(i) >= bar.SlotCount()) bar.AddEmptyButtonNotScroll();
        if (int(i) >= bar.SlotCount()) break;  // the bar is as long as it can be
        // When the unlock levels are missing or fewer than the IDs, the slot keeps the level it
        // has now.
        int unlock = s->arrayLvUnlock && i < s->arrayLvUnlock->size() ? (*s->arrayLvUnlock)[i]
                                                                      : bar.SlotUnlockAtLevel(int(i));
        bar.SetSlot(int(i), ids[i], unlock);
    }
}

// --- collection -----------------------------------------------------------------------------

void GameData::SaveMonsterCollection(int IDMonster) {
    SaveGame s;
    Old old = Existing(SS::pathSaveMonsterCollection);
    // Going on would replace the unread collection with a list of this one monster.
    if (old.unavailable) return;
    s.IDOfCaughtMonster = old && old->IDOfCaughtMonster ? *old->IDOfCaughtMonster : IntList{};
    // An ID is listed once however often it is caught; the file is written again either way.
    if (!s.IDOfCaughtMonster->Contains(IDMonster)) s.IDOfCaughtMonster->Add(IDMonster);
    SaveSystem::SaveData(s, SS::pathSaveMonsterCollection);
}

std::vector<int> GameData::LoadMonsterCollection() {
    Old s = Existing(SS::pathSaveMonsterCollection);
    if (!s || !s->IDOfCaughtMonster) return {};
    auto v = s->IDOfCaughtMonster->Values();
    return {v.begin(), v.end()};
}

// --- gloves ---------------------------------------------------------------------------------

std::vector<float> GameData::DefaultGloves(float first) const {
    std::vector<float> g(size_t(gloveCount_), 0.0f);
    // With 5 gloves the result is first, 0, 0, 2.5, 2.5; index 9 is past the end and skipped.
    if (!g.empty()) g[0] = first;
    for (size_t i : {3u, 4u, 9u})
        if (i < g.size()) g[i] = 2.5f;
    return g;
}

void GameData::SaveGloves(int IDGloves, float status) {
    // Checked before the casts below, where -1 would turn into a huge index.
    if (IDGloves < 0) {
        engine::log::Error("SaveGloves: no glove {}", IDGloves);
        return;
    }
    Old old = Existing(SS::pathSaveGloves);
    if (old.unavailable) return;
    SaveGame s;
    // The argument sets the first glove only. Both the 2.1 here and the 2.0 in LoadGloves lie
    // above the limit of 1 that ChooseRewardGloves tests.
    s.glovesStatus = old && old->glovesStatus ? *old->glovesStatus : DefaultGloves(2.1f);
    // A file from a version with fewer gloves grows; new gloves start locked.
    if (size_t(IDGloves) >= s.glovesStatus->size()) s.glovesStatus->resize(size_t(IDGloves) + 1, 0.0f);
    (*s.glovesStatus)[size_t(IDGloves)] = status;
    SaveSystem::SaveData(s, SS::pathSaveGloves);
}

std::vector<float> GameData::LoadGloves() {
    Old s = Existing(SS::pathSaveGloves);
    if (!s || !s->glovesStatus) return DefaultGloves(2.0f);
    std::vector<float> g = *s->glovesStatus;
    // ChooseRewardGloves walks gloveCount_ entries of this result, so a shorter list must be
    // filled up. A longer one keeps its extra entries.
    if (g.size() < size_t(gloveCount_)) g.resize(size_t(gloveCount_), 0.0f);
    return g;
}

// --- collection rewards ---------------------------------------------------------------------

void GameData::SaveCollectionReward(int IDCReward, bool status) {
    if (IDCReward < 0) {
        engine::log::Error("SaveCollectionReward: no reward {}", IDCReward);
        return;
    }
    Old old = Existing(SS::pathSaveCollectionReward);
    if (old.unavailable) return;
    SaveGame s;
    s.collectionRewardStatus = old && old->collectionRewardStatus ? *old->collectionRewardStatus
                                                                  : std::vector<bool>(kCollectionRewardCount, true);
    // New entries start as true, like the defaults: saving reward 11 into a list of 9 makes it 12
    // long, with 9 and 10 set to true.
    if (size_t(IDCReward) >= s.collectionRewardStatus->size()) s.collectionRewardStatus->resize(size_t(IDCReward) + 1, true);
    (*s.collectionRewardStatus)[size_t(IDCReward)] = status;
    SaveSystem::SaveData(s, SS::pathSaveCollectionReward);
}

std::vector<bool> GameData::LoadCollectionReward() {
    Old s = Existing(SS::pathSaveCollectionReward);
    if (!s || !s->collectionRewardStatus) return std::vector<bool>(kCollectionRewardCount, true);
    std::vector<bool> r = *s->collectionRewardStatus;
    // Callers can index all kCollectionRewardCount rewards even when the file holds fewer.
    if (r.size() < size_t(kCollectionRewardCount)) r.resize(kCollectionRewardCount, true);
    return r;
}

// --- arena ----------------------------------------------------------------------------------

std::vector<ArenaData100> GameData::ArenaFromTable() const {
    std::vector<ArenaData100> out;
    if (!arenaTable_) return out;
    const TextTable& t = *arenaTable_;
    // Row 0 is passed over, so the record from row 1 lands at index 0, where the lookups by rank
    // expect rank 1.
    for (int line = 1; line < t.RowCount(); ++line) {
        ArenaData100 d;
        d.rankArena = ReadInt(t, line, 0);
        d.avatarArena = ReadInt(t, line, 1);
        d.nameArena = ReadString(t, line, 2);
        d.monster1Arena = ReadInt(t, line, 3);
        d.monster2Arena = ReadInt(t, line, 4);
        d.monster3Arena = ReadInt(t, line, 5);
        d.monster4Arena = ReadInt(t, line, 6);
        d.monster5Arena = ReadInt(t, line, 7);
        d.pointArena = ReadInt(t, line, 8);
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<ArenaData100> GameData::LoadAllDataRank() {
    Old s = Existing(SS::pathSaveArenaRank);
    if (!s || !s->arenaData100s) return ArenaFromTable();
    std::vector<ArenaData100> out;
    out.reserve(s->arenaData100s->size());
    for (size_t i = 0; i < s->arenaData100s->size(); ++i) {
        const auto& rec = (*s->arenaData100s)[i];
        // An empty record is replaced, not dropped, so the later ones keep their places: a gap at
        // index 4 becomes a blank record of rank 5.
        if (rec) out.push_back(*rec);
        else out.push_back(BlankRecord(int(i) + 1));
    }
    return out;
}

ArenaData100 GameData::LoadDataRank(int rank) {
    std::vector<ArenaData100> all = LoadAllDataRank();
    // The test against 1 comes first, so the cast never sees a negative rank.
    if (rank < 1 || size_t(rank) > all.size()) {
        engine::log::Error("LoadDataRank: no record for rank {}", rank);
        return BlankRecord(rank);
    }
    return all[size_t(rank) - 1];
}

void GameData::SaveDataRankArena(int rank, int avatar, const std::string& name, int monster1, int monster2,
                                 int monster3, int monster4, int monster5, int point) {
    // Changes one record and writes the whole table. On the first save the table is taken from the
    // text file, so that the other ranks are stored along with the changed one.
    Old old = Existing(SS::pathSaveArenaRank);
    if (old.unavailable) return;
    SaveGame s;
    if (old && old->arenaData100s) {
        // The old record is a local copy that is not used again, so its table can be moved.
        s.arenaData100s = std::move(old.save->arenaData100s);
    } else {
        s.arenaData100s.emplace();
        for (auto& rec : ArenaFromTable()) s.arenaData100s->push_back(std::move(rec));
    }
    // Without a text table or a saved one the list is empty and each rank ends here, before
    // anything is written.
    if (rank < 1 || size_t(rank) > s.arenaData100s->size()) {
        engine::log::Error("SaveDataRankArena: rank {} is outside the table of {}", rank, s.arenaData100s->size());
        return;
    }
    (*s.arenaData100s)[size_t(rank) - 1] =
        ArenaData100{rank, avatar, name, monster1, monster2, monster3, monster4, monster5, point};
    SaveSystem::SaveData(s, SS::pathSaveArenaRank);
}

}  // namespace game
