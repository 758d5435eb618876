/*
 * Runs GameData against a real SQLite preference store and real save files inside the private
 * folder of the test. The fixture supplies a seeded random source, a clock that tests can move and
 * an optional arena table, while FakeBar stands in for the monster bar and logs the calls made on
 * it. Restarts are played by building a second GameData over the same store and files. Storage
 * status and injected faults outlive a test, so tests that provoke failures reset them before they
 * end.
 */
#include <gtest/gtest.h>

#include "tests/game/data/data_fixture.h"
#include "engine/core/random.h"
#include "engine/store/preference_store.h"
#include "game/data/data_dir.h"
#include "game/data/game_data.h"
#include "game/data/save_system.h"
#include "game/data/text_table.h"
#include "engine/store/storage_status.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/harness.h"
#include <sqlite3.h>
#include <cerrno>

using namespace data_test;
using game::StaticString;
using SS = game::StaticString;

namespace {

// A monster bar of plain slots; slot 0 stands for the slot-reward button.
class FakeBar : public game::MonsterBarAccess {
public:
    // These defaults describe an empty slot, and they are what AddEmptyButtonNotScroll appends.
    struct Slot {
        int id = -1;
        int unlock = 0;
    };
    std::vector<Slot> slots;
    // Keeps the order of changes, so a test can check how the bar was filled as well as how it
    // ended up.
    std::vector<std::string> calls;

    explicit FakeBar(int n) : slots(size_t(n)) {}
    int SlotCount() const override { return int(slots.size()); }
    int SlotIDMonster(int i) const override { return slots[size_t(i)].id; }
    int SlotUnlockAtLevel(int i) const override { return slots[size_t(i)].unlock; }
    void SetSlot(int i, int id, int unlock) override {
        calls.push_back("set " + std::to_string(i));
        // at() throws on an index past the end, so restoring a slot before it was added cannot go
        // unnoticed. The call is logged first and therefore shows up even then.
        slots.at(size_t(i)) = {id, unlock};
    }
    void AddEmptyButtonNotScroll() override {
        calls.push_back("add");
        slots.push_back({});
    }
};

class GameDataTest : public DataDirTest {
protected:
    // Declared before data, so it is destroyed after the GameData built on it.
    std::unique_ptr<engine::PreferenceStore> prefs;
    // The fixed seed makes the draws repeat from run to run.
    engine::Random rng{17};
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    std::unique_ptr<game::GameData> data;
    std::optional<game::TextTable> arena;

    void SetUp() override {
        // The base SetUp comes first because it creates the folder in which the store is opened.
        DataDirTest::SetUp();
        prefs = engine::PreferenceStore::Open((dir / "prefs.sqlite").string());
        data = Make(10);
    }
    // The table is passed only if arena is already filled, so a test has to fill it and then call
    // Make again. The clock reads now through this, so moving now also affects a GameData that
    // already exists.
    std::unique_ptr<game::GameData> Make(int gloves) {
        return std::make_unique<game::GameData>(*prefs, rng, arena ? &*arena : nullptr, gloves, [this] { return now; });
    }
};

// Builds a header and the records with no line break at the end. Points are 5000 - 10 * rank,
// which gives rank 1 4990 and rank 100 4000.
std::string ArenaText(int records) {
    std::string t = "rank,avatar,name,m1,m2,m3,m4,m5,point";
    for (int r = 1; r <= records; ++r)
        t += "\n" + std::to_string(r) + ",7,Name" + std::to_string(r) + ",1,2,3,4,5," + std::to_string(5000 - r * 10);
    return t;
}

}  // namespace

TEST_F(GameDataTest, FreshInstallWritesEveryDefault) {
    data->InitializationSave();
    const std::pair<const std::string*, int> ints[] = {
        {&SS::saveLevel, 1},         {&SS::savePreLevel, 0},      {&SS::saveLevelLoop, 0},
        {&SS::saveMusic, 1},         {&SS::saveSound, 1},         {&SS::saveVibration, 0},
        {&SS::saveBuff, -1},         {&SS::saveTicket, 3},        {&SS::saveCollectionRewardClaimed, 0},
        {&SS::saveUsingGloves, 0},   {&SS::saveWatchVideoMonsterBox, 0}, {&SS::checkFirstTimePlay, 1},
        {&SS::saveDailyClaimed, 0},  {&SS::saveAvatar, 1},        {&SS::saveUpRankPoint, 0},
        {&SS::saveArenaMonster0, -1}, {&SS::saveArenaMonster1, -1}, {&SS::saveArenaMonster2, -1},
        {&SS::saveArenaMonster3, -1}, {&SS::saveArenaMonster4, -1},
    };
    for (auto [key, value] : ints) {
        // HasKey is checked separately because a missing key can read as 0, which would hide a
        // default of 0 that was never written.
        EXPECT_TRUE(prefs->HasKey(*key)) << *key;
        EXPECT_EQ(prefs->GetInt(*key), value) << *key;
    }
    EXPECT_FALSE(prefs->HasKey(SS::saveExchangePoint));  // written by play, reads 0 until then
    EXPECT_EQ(prefs->GetString(SS::saveArenaName), "Player " + std::to_string(prefs->GetInt(SS::saveArenaRank)));
    auto refreshed = game::DecodeDateTimeText(prefs->GetString(SS::saveLastRefreshRank));
    ASSERT_TRUE(refreshed);
    // The small tolerance allows for rounding between the ticks of the system clock and those of
    // the stored text.
    EXPECT_LT(std::chrono::abs(*refreshed - now), std::chrono::microseconds(1));
    // Gloves 0, 3, 4 and 9 start with a status of 2.0 or 2.5; a status below 1 means not owned.
    int reward = prefs->GetInt(SS::saveRewardGloves);
    EXPECT_TRUE(reward != 0 && reward != 3 && reward != 4 && reward != 9) << "the reward glove must not be owned";
}

TEST_F(GameDataTest, FreshInstallCanClaimTheDailyRewardAtOnce) {
    data->InitializationSave();
    std::string text = prefs->GetString(SS::saveTimeLastDailyClaim);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], '-') << "local times carry the top bit";
    auto claimed = game::DecodeDateTimeText(text);
    ASSERT_TRUE(claimed);
    using Hours = std::chrono::duration<double, std::ratio<3600>>;
    // The hours are counted as a double, so a deviation of minutes or seconds is not rounded away.
    EXPECT_NEAR(Hours(now - *claimed).count(), 24.0, 1e-6);
    EXPECT_NE(game::LocalDayOfMonth(*claimed), game::LocalDayOfMonth(now));
}

TEST_F(GameDataTest, ArenaProfileRangesOverManyInstalls) {
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        // A new in-memory store per seed means that no install finds the keys of the one before,
        // so rank and points are drawn again each time.
        auto p = engine::PreferenceStore::Open(":memory:");
        engine::Random r(seed);
        game::GameData d(*p, r, nullptr, 10);
        d.InitializationArena();
        int rank = p->GetInt(SS::saveArenaRank), point = p->GetInt(SS::saveArenaPoint);
        EXPECT_TRUE(rank >= 1403 && rank <= 1997) << rank;
        EXPECT_TRUE(point >= 1250 && point <= 1749) << point;
    }
}

// Stands for a player who closes the game and starts it again: a second GameData initializes over
// the same store, and the keys in the snapshot must keep their values.
TEST_F(GameDataTest, SecondStartOverwritesNothing) {
    data->InitializationSave();
    // Values a player could have reached, including ones equal to "off" or "none".
    prefs->SetInt(SS::saveTicket, 0);
    prefs->SetInt(SS::saveBuff, 2);
    prefs->SetInt(SS::saveLevel, 37);
    prefs->SetInt(SS::checkFirstTimePlay, 0);
    prefs->SetInt(SS::saveArenaRank, 88);
    prefs->SetString(SS::saveArenaName, "Mirela");
    prefs->SetString(SS::saveTimeLastDailyClaim, "-1");
    prefs->SetInt(SS::saveRewardGloves, 6);
    prefs->SetInt(SS::saveArenaMonster2, 105);
    std::map<std::string, std::string> before;
    // Numbers are turned into text so that both kinds of key fit into one map and can be compared
    // at once.
    auto snapshot = [&] {
        std::map<std::string, std::string> m;
        for (const std::string* k : {&SS::saveTicket, &SS::saveBuff, &SS::saveLevel, &SS::checkFirstTimePlay,
                                     &SS::saveArenaRank, &SS::saveArenaPoint, &SS::saveRewardGloves,
                                     &SS::saveArenaMonster2, &SS::saveMusic})
            m[*k] = std::to_string(prefs->GetInt(*k));
        for (const std::string* k : {&SS::saveArenaName, &SS::saveTimeLastDailyClaim, &SS::saveLastRefreshRank})
            m[*k] = prefs->GetString(*k);
        return m;
    };
    before = snapshot();
    // The clock moves 50 hours, so a refresh time written again would differ from the stored one.
    now += std::chrono::hours(50);
    Make(10)->InitializationSave();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(GameDataTest, OnlyAMissingArenaNameIsRebuiltFromTheStoredRank) {
    // The rank is stored before the first start, so the arena defaults must be decided key by key:
    // the name is filled in and the rank stays.
    prefs->SetInt(SS::saveArenaRank, 1500);
    data->InitializationArena();
    EXPECT_EQ(prefs->GetString(SS::saveArenaName), "Player 1500");
    EXPECT_EQ(prefs->GetInt(SS::saveArenaRank), 1500);
}

TEST_F(GameDataTest, RewardGloveIsRedrawnUntilItIsNotOwnedAndTheDrawEnds) {
    prefs->SetInt(SS::saveRewardGloves, 3);  // owned from the start
    data->ChooseRewardGloves();
    float s = data->LoadGloves()[size_t(prefs->GetInt(SS::saveRewardGloves))];
    EXPECT_LT(s, 1.0f);
    // With all ten gloves owned, no draw can succeed, so a loop that waits for a glove not yet
    // owned would never end. The stored choice then stays as it was.
    for (int g = 0; g < 10; ++g) data->SaveGloves(g, 2.0f);  // everything owned
    prefs->SetInt(SS::saveRewardGloves, 4);
    data->ChooseRewardGloves();  // must return
    EXPECT_EQ(prefs->GetInt(SS::saveRewardGloves), 4);
}

TEST_F(GameDataTest, AFirstStartOnAFullDiskEndsAndKeepsItsDefaultsForTheRun) {
    engine::storage::ResetForTest();
    // The store is closed before its folder is deleted. The data object still belongs to the
    // closed store and must not be used until Make replaces it below.
    prefs.reset();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        testing_support::FaultyDisk disk;
        disk.Fail(SQLITE_FULL);
        testing_support::LogCapture log;
        prefs = engine::PreferenceStore::Open((dir / "prefs.sqlite").string());
        ASSERT_TRUE(prefs);
        data = Make(10);
        data->InitializationSave();  // must return: the drawn glove reads back as drawn
        int g = prefs->GetInt(SS::saveRewardGloves);
        EXPECT_LT(data->LoadGloves()[size_t(g)], 1.0f);
        EXPECT_EQ(prefs->GetInt(SS::saveTicket), 3);
        // Many writes fail during this start, but the player-facing warning may be logged once at
        // most.
        EXPECT_LE(log.Count("Progress is not being saved"), 1);
        EXPECT_TRUE(engine::storage::Failing());
        // Closed inside the block, while the faulty disk and the log capture still exist.
        prefs.reset();
    }
    // A full disk is not a damaged file, so nothing may be set aside as damaged.
    EXPECT_TRUE(FilesStartingWith("prefs.sqlite.damaged").empty());
    engine::storage::ResetForTest();
}

TEST_F(GameDataTest, ASaveThatCannotReadItsOldFileLeavesItAlone) {
    engine::storage::ResetForTest();
    for (int id : {7, 107, 3}) data->SaveMonsterCollection(id);
    data->SaveGloves(5, 0.5f);
    // The raw bytes are kept so that the later comparison proves the files were not rewritten at
    // all, even with equal content.
    const auto collection = ReadBytes(StaticString::pathSaveMonsterCollection);
    const auto gloves = ReadBytes(StaticString::pathSaveGloves);
    // From here on SaveSystem meets I/O errors. Adding an entry means reading the old file first,
    // so a failed read has to stop the save.
    game::SaveSystem::SetFaultForTest(EIO, 0);
    data->SaveMonsterCollection(9);  // must not start the collection afresh with only 9
    data->SaveGloves(6, 0.25f);
    EXPECT_EQ(data->LoadMonsterCollection(), std::vector<int>{});  // unreadable now, not gone
    // The fault has to be lifted before the loads below, which go through SaveSystem again.
    game::SaveSystem::SetFaultForTest(0, 0);
    EXPECT_EQ(ReadBytes(StaticString::pathSaveMonsterCollection), collection);
    EXPECT_EQ(ReadBytes(StaticString::pathSaveGloves), gloves);
    EXPECT_EQ(data->LoadMonsterCollection(), (std::vector<int>{7, 107, 3}));
    // A file that could not be read for the moment stays in place, while one with broken content
    // is moved aside, as the damaged collection test shows.
    EXPECT_TRUE(FilesStartingWith("saveMonsterCollection.velmora.unreadable").empty());
    EXPECT_TRUE(engine::storage::AnyFailure());
    engine::storage::ResetForTest();
}

TEST_F(GameDataTest, GlovesDefaultsBeforeAndAfterTheFirstSave) {
    std::vector<float> expectLoad = {2.0f, 0, 0, 2.5f, 2.5f, 0, 0, 0, 0, 2.5f};
    EXPECT_EQ(data->LoadGloves(), expectLoad);
    EXPECT_FALSE(game::SaveSystem::FileExists(StaticString::pathSaveGloves)) << "loading writes nothing";
    data->SaveGloves(5, 0.3f);
    // Glove 0 reads 2.0 while no file exists but 2.1 once a first save has written the defaults,
    // so the two starting lists are not interchangeable.
    std::vector<float> expectSaved = {2.1f, 0, 0, 2.5f, 2.5f, 0.3f, 0, 0, 0, 2.5f};
    EXPECT_EQ(data->LoadGloves(), expectSaved);
    EXPECT_EQ(game::SaveSystem::LoadData(StaticString::pathSaveGloves)->glovesStatus, expectSaved);
    // A build with more gloves than the file knows reads the new ones as locked.
    EXPECT_EQ(Make(12)->LoadGloves().size(), 12u);
}

TEST_F(GameDataTest, CollectionRewardDefaultsBeforeAndAfterTheFirstSave) {
    EXPECT_EQ(data->LoadCollectionReward(), std::vector<bool>(9, true));
    EXPECT_FALSE(game::SaveSystem::FileExists(StaticString::pathSaveCollectionReward));
    data->SaveCollectionReward(3, false);
    std::vector<bool> expect(9, true);
    expect[3] = false;
    EXPECT_EQ(data->LoadCollectionReward(), expect);
    // The second save must build on the first: flag 3 stays false when flag 8 is cleared.
    data->SaveCollectionReward(8, false);
    expect[8] = false;
    EXPECT_EQ(game::SaveSystem::LoadData(StaticString::pathSaveCollectionReward)->collectionRewardStatus, expect);
}

TEST_F(GameDataTest, CollectionKeepsEachSpeciesOnceInOrderFirstObtained) {
    EXPECT_TRUE(data->LoadMonsterCollection().empty());
    // The repeated 7 and 107 are dropped and keep their first positions, so six catches leave four
    // entries.
    for (int id : {7, 107, 7, 3, 107, 207}) data->SaveMonsterCollection(id);
    EXPECT_EQ(data->LoadMonsterCollection(), (std::vector<int>{7, 107, 3, 207}));
}

TEST_F(GameDataTest, DamagedCollectionIsKeptAsideAndTheNextCatchStartsAfresh) {
    data->SaveMonsterCollection(7);
    auto bytes = ReadBytes(StaticString::pathSaveMonsterCollection);
    // Cutting nine bytes removes the end record of the stream, so the file can no longer be
    // decoded.
    bytes.resize(bytes.size() - 9);
    WriteBytes(StaticString::pathSaveMonsterCollection, bytes);
    testing_support::LogCapture log;
    EXPECT_TRUE(data->LoadMonsterCollection().empty());
    data->SaveMonsterCollection(9);
    EXPECT_EQ(data->LoadMonsterCollection(), (std::vector<int>{9}));
    // The load moves the broken file aside and the save then creates a new one, so exactly one
    // copy is left.
    EXPECT_EQ(FilesStartingWith("saveMonsterCollection.velmora.unreadable-").size(), 1u);
}

TEST_F(GameDataTest, BarFileOfEightEntriesRestoresIntoABarOfFive) {
    FakeBar saved(8);
    // Slots 1 to 7 get IDs 101 to 107 and unlock levels 5 to 35; slot 0 keeps its default ID of
    // -1.
    for (int i = 1; i < 8; ++i) saved.slots[size_t(i)] = {100 + i, i * 5};
    data->SaveMonsterView(saved);
    auto file = game::SaveSystem::LoadData(StaticString::pathSaveMonsterView);
    ASSERT_TRUE(file);
    // Slot 0 is written as 0 although the bar holds -1 there, so positions in the file match slot
    // numbers.
    EXPECT_EQ(file->arrayIDMonster, (std::vector<int32_t>{0, 101, 102, 103, 104, 105, 106, 107}));
    EXPECT_FALSE(file->IDOfCaughtMonster);

    FakeBar bar(5);
    // An unlikely value that would be overwritten if the restore touched slot 0.
    bar.slots[0] = {-7, -7};
    data->LoadMonsterView(bar);
    ASSERT_EQ(bar.slots.size(), 8u);
    EXPECT_EQ(bar.slots[0].id, -7) << "slot 0 is never restored";
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(bar.slots[size_t(i)].id, 100 + i);
        EXPECT_EQ(bar.slots[size_t(i)].unlock, i * 5);
    }
    // Slots 1 to 4 exist and are set directly. Slots 5 to 7 are added one at a time, right before
    // they are set.
    const std::vector<std::string> calls = {"set 1", "set 2", "set 3", "set 4", "add", "set 5", "add", "set 6", "add", "set 7"};
    EXPECT_EQ(bar.calls, calls);
}

TEST_F(GameDataTest, MissingBarFileChangesNothing) {
    FakeBar bar(3);
    data->LoadMonsterView(bar);
    EXPECT_TRUE(bar.calls.empty());
}

TEST_F(GameDataTest, ArenaReadsTheTableUntilTheFirstSaveThenTheFile) {
    // The table has to be in place before Make, which passes on its address.
    arena.emplace(ArenaText(100));
    data = Make(10);
    auto all = data->LoadAllDataRank();
    ASSERT_EQ(all.size(), 100u);
    EXPECT_EQ(all[0].nameArena, "Name1");
    EXPECT_EQ(data->LoadDataRank(100).pointArena, 4000);
    EXPECT_FALSE(game::SaveSystem::FileExists(StaticString::pathSaveArenaRank));

    // The first save writes all 100 records, taking the ones it does not change from the table.
    data->SaveDataRankArena(1, 3, "Zoé", 201, 202, 203, 204, 205, 9999);
    auto file = game::SaveSystem::LoadData(StaticString::pathSaveArenaRank);
    ASSERT_TRUE(file && file->arenaData100s);
    ASSERT_EQ(file->arenaData100s->size(), 100u);
    // Two layers can be absent, the list and a single record in it, hence the double dereference.
    const auto& first = *(*file->arenaData100s)[0];
    EXPECT_EQ(first, (game::ArenaData100{1, 3, "Zoé", 201, 202, 203, 204, 205, 9999}));
    EXPECT_EQ((*file->arenaData100s)[1]->nameArena, "Name2") << "the other records come from lines 3 to 101";
    EXPECT_EQ((*file->arenaData100s)[99]->rankArena, 100);

    data->SaveDataRankArena(50, 1, "Later", 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(data->LoadDataRank(1).nameArena, "Zoé") << "later saves start from the file";
    EXPECT_EQ(data->LoadDataRank(50).nameArena, "Later");

    testing_support::LogCapture log;
    // Rank 101 has no record: the call changes nothing, does not extend the table and leaves a log
    // entry.
    data->SaveDataRankArena(101, 1, "Nobody", 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(data->LoadAllDataRank().size(), 100u);
    EXPECT_TRUE(log.Contains("outside the table"));
}
