/*
 * Checks a SQLite-backed preference store against real files: what it reads back, what survives a
 * crash or reopen, and how it behaves when the disk or the file fails. Trouble comes from an
 * injected disk fault, a second SQLite connection holding the lock, or bytes written over the
 * database. The returned values, the captured log, the files in the folder and the engine::storage
 * status then show the outcome. That status is shared by the whole process, so it has to be reset
 * between tests. A store is closed before its file is damaged or reopened, so that later reads
 * come from disk and not from memory.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "engine/store/preference_store.h"
#include "engine/store/storage_status.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;
using engine::PreferenceStore;

namespace {

// Gives each test an empty folder and a cleared storage status. Opening the store is left to the
// tests, because several must prepare or damage the file, or arm a disk fault, first.
class StoreTest : public ::testing::Test {
protected:
    fs::path dir;
    fs::path db;
    void SetUp() override {
        // Process id and test name together keep parallel runs apart, for example
        // velmora-store-4321-ValuesPersistAcrossReopen.
        dir = fs::path(testing::TempDir()) / ("velmora-store-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run may have left a folder under the same process id; a missing one is no
        // error.
        fs::remove_all(dir);
        fs::create_directories(dir);
        db = dir / "prefs.sqlite";
        engine::storage::ResetForTest();
    }
    void TearDown() override {
        // The test body's locals are already destroyed here, so a store it held is closed before
        // its files are deleted.
        fs::remove_all(dir);
        engine::storage::ResetForTest();
    }
    // Files in the folder whose names start with `prefix`.
    int CountFiles(const std::string& prefix) const {
        int n = 0;
        // Each comparison adds 0 or 1. SQLite's own side files also begin with the database name,
        // so callers pass the longer "prefs.sqlite.damaged-" to count only files set aside.
        for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().starts_with(prefix);
        return n;
    }
};

}  // namespace

TEST_F(StoreTest, AbsentKeysReadAsZeroOrEmptyAndKindsDoNotMix) {
    auto s = PreferenceStore::Open(db.string());
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->HasKey("saveExchangePoint"));
    EXPECT_EQ(s->GetInt("saveExchangePoint"), 0);
    EXPECT_EQ(s->GetFloat("saveExchangePoint"), 0.0f);
    EXPECT_EQ(s->GetString("saveArenaName"), "");
    // A caller's default replaces the zero when the key is absent.
    EXPECT_EQ(s->GetInt("missing", 7), 7);

    ASSERT_TRUE(s->SetInt("saveLevel", -12));
    ASSERT_TRUE(s->SetFloat("volume", 0.35f));
    ASSERT_TRUE(s->SetString("saveArenaName", "Zoé D'Arcy"));
    EXPECT_EQ(s->GetInt("saveLevel"), -12);
    EXPECT_FLOAT_EQ(s->GetFloat("volume"), 0.35f);
    EXPECT_EQ(s->GetString("saveArenaName"), "Zoé D'Arcy");
    // A key holding another kind reads as absent for that kind, but the key exists.
    EXPECT_EQ(s->GetInt("saveArenaName"), 0);
    EXPECT_EQ(s->GetString("saveLevel"), "");
    EXPECT_TRUE(s->HasKey("saveArenaName"));
    // Overwriting changes the kind.
    ASSERT_TRUE(s->SetString("saveLevel", "3"));
    // The text is not parsed into a number and the old -12 is gone, so the integer read falls back
    // to 0.
    EXPECT_EQ(s->GetInt("saveLevel"), 0);
    EXPECT_EQ(s->GetString("saveLevel"), "3");
}

TEST_F(StoreTest, KeysAndValuesAreDataNotSql) {
    auto s = PreferenceStore::Open(db.string());
    // Pasted into a statement, this would close the literal and drop the table. It serves as both
    // key and value, so both must be bound as data.
    const std::string evil = "x'); DROP TABLE prefs; --";
    ASSERT_TRUE(s->SetString(evil, evil));
    ASSERT_TRUE(s->SetInt("", 4));
    ASSERT_TRUE(s->SetString("empty", ""));
    EXPECT_EQ(s->GetString(evil), evil);
    EXPECT_EQ(s->GetInt(""), 4);
    EXPECT_TRUE(s->HasKey("empty"));
    EXPECT_EQ(s->GetString("empty", "fallback"), "");
}

TEST_F(StoreTest, AWriteThatReturnedSurvivesAnAbruptExit) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must leave through _exit. Returning from the test body would let it carry on
    // running the test program alongside its parent.
    if (pid == 0) {
        auto s = PreferenceStore::Open(db.string());
        // A failed open or write becomes exit status 3, so the parent can tell it apart from a
        // write that reported success and was then lost.
        bool ok = s && s->SetInt("saveLevel", 42) && s->SetString("saveArenaName", "Kept");
        ::_exit(ok ? 0 : 3);  // no destructor, no close: as if the process died here
    }
    int status = 0;
    // Waiting first makes sure the child is gone, and its locks with it, before the file is opened
    // again.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    auto s = PreferenceStore::Open(db.string());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetInt("saveLevel"), 42);
    EXPECT_EQ(s->GetString("saveArenaName"), "Kept");
}

TEST_F(StoreTest, ADamagedDatabaseIsKeptAsideAndAFreshOneStarts) {
    {
        std::ofstream f(db, std::ios::binary);
        f << "this is not a database, just some bytes that got here somehow";
        for (int i = 0; i < 200; ++i) f << char(i);
    }
    testing_support::LogCapture log;
    auto s = PreferenceStore::Open(db.string());
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->HasKey("saveLevel"));
    EXPECT_TRUE(s->SetInt("saveLevel", 2));
    // The damage is reported once, while the open itself still succeeds with an empty, writable
    // store.
    EXPECT_EQ(log.Count("unreadable"), 1);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("prefs.sqlite.damaged-")) {
            ++aside;
            std::ifstream f(e.path());
            std::string head;
            // The loop above writes byte 10, a newline, after bytes 0 to 9, so getline stops there
            // and head holds the sentence plus those ten bytes.
            std::getline(f, head);
            EXPECT_TRUE(head.starts_with("this is not a database"));
        }
    EXPECT_EQ(aside, 1);
    // Closing first makes the second open read the fresh file, which must now pass as sound.
    s.reset();
    auto again = PreferenceStore::Open(db.string());
    EXPECT_EQ(again->GetInt("saveLevel"), 2);
}

TEST_F(StoreTest, ValuesPersistAcrossReopen) {
    {
        auto s = PreferenceStore::Open(db.string());
        for (int i = 0; i < 50; ++i) s->SetInt("k" + std::to_string(i), i * i);
        s->SetFloat("f", -1.5f);
    }
    // The first store ended with its block, so these values can only come from the file.
    auto s = PreferenceStore::Open(db.string());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(s->GetInt("k" + std::to_string(i)), i * i);
    // Exact comparison works because -1.5 has an exact binary form.
    EXPECT_EQ(s->GetFloat("f"), -1.5f);
}

TEST_F(StoreTest, FailedWritesKeepTheirValueAreLoggedOncePerKindAndLandWhenTheDiskHeals) {
    struct Case {
        int code;
        engine::storage::Fault fault;
        const char* message;
    };
    const Case cases[] = {{SQLITE_FULL, engine::storage::Fault::DiskFull, "the disk is full"},
                          {SQLITE_IOERR_WRITE, engine::storage::Fault::IoError, "input/output error"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Both cases run inside one test, so the fixture's reset is repeated by hand. Without it
        // the first case's fault would still be on record in the second.
        engine::storage::ResetForTest();
        fs::remove_all(dir);
        fs::create_directories(dir);
        testing_support::FaultyDisk disk;
        // The store opens and saves once while the disk is healthy, so the fault strikes a working
        // database and not its creation.
        auto s = PreferenceStore::Open(db.string());
        ASSERT_TRUE(s);
        ASSERT_TRUE(s->SetInt("saveLevel", 4));
        testing_support::LogCapture log;
        disk.Fail(c.code);
        // Each write replaces the waiting value for the same key, so only the last one, 999, is
        // kept.
        for (int i = 0; i < 1000; ++i) EXPECT_FALSE(s->SetInt("saveRewardGloves", i));
        EXPECT_FALSE(s->SetInt("saveLevel", 5));
        // The game goes on with what it set: a loop waiting for its own value ends.
        EXPECT_EQ(s->GetInt("saveRewardGloves"), 999);
        EXPECT_EQ(s->GetInt("saveLevel"), 5);
        // 1001 writes failed, yet the player's log gets one line for this kind of fault.
        EXPECT_EQ(log.Count("Progress is not being saved"), 1);
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_EQ(engine::storage::CurrentFault(), c.fault);
        EXPECT_NE(engine::storage::PlayerMessage().find(c.message), std::string::npos);
        // Waiting values are held per key: saveRewardGloves and saveLevel make two, however many
        // writes failed.
        EXPECT_EQ(s->PendingCount(), 2u);

        disk.Heal();
        ASSERT_TRUE(s->SetInt("saveTicket", 1));  // takes the waiting values with it
        EXPECT_FALSE(engine::storage::Failing());
        // Failing describes the present and clears once a write succeeds, while AnyFailure
        // remembers that something went wrong earlier.
        EXPECT_TRUE(engine::storage::AnyFailure());
        s.reset();
        auto again = PreferenceStore::Open(db.string());
        EXPECT_EQ(again->GetInt("saveLevel"), 5);
        EXPECT_EQ(again->GetInt("saveRewardGloves"), 999);
        EXPECT_EQ(CountFiles("prefs.sqlite.damaged-"), 0);
    }
}

TEST_F(StoreTest, AFullDiskOnAFreshFolderIsNotDamage) {
    testing_support::FaultyDisk disk;
    // The fault is armed before the first open, so not even an empty database can be created.
    disk.Fail(SQLITE_FULL);
    testing_support::LogCapture log;
    auto s = PreferenceStore::Open(db.string());
    ASSERT_TRUE(s) << "the game plays on without saving";
    // Open still returns a store, but Durable is false: values live in memory and every write
    // reports failure.
    EXPECT_FALSE(s->Durable());
    EXPECT_FALSE(s->SetInt("saveLevel", 1));
    EXPECT_EQ(s->GetInt("saveLevel"), 1);
    EXPECT_EQ(engine::storage::CurrentFault(), engine::storage::Fault::DiskFull);
    // A full disk must not be taken for damage, or a file would be set aside for no reason.
    EXPECT_EQ(log.Count("unreadable"), 0);
    EXPECT_EQ(CountFiles("prefs.sqlite.damaged-"), 0);
    s.reset();
    disk.Heal();
    auto again = PreferenceStore::Open(db.string());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Durable());
    EXPECT_TRUE(again->SetInt("saveLevel", 2));
    EXPECT_EQ(CountFiles("prefs.sqlite.damaged-"), 0);
}

TEST_F(StoreTest, AnExistingDatabaseOnAFullDiskStillReadsItsProgress) {
    {
        auto s = PreferenceStore::Open(db.string());
        ASSERT_TRUE(s->SetInt("saveLevel", 12));
    }
    // Remove the index the last run left, so the next open must build it on a full disk.
    fs::remove(dir / "prefs.sqlite-shm");
    testing_support::FaultyDisk disk;
    disk.Fail(SQLITE_FULL);
    auto s = PreferenceStore::Open(db.string());
    ASSERT_TRUE(s);
    // Reading the saved level needs no free space, so progress stays visible although the next
    // write fails.
    EXPECT_EQ(s->GetInt("saveLevel"), 12);
    EXPECT_FALSE(s->SetInt("saveLevel", 13));
    EXPECT_EQ(s->GetInt("saveLevel"), 13);
    EXPECT_EQ(CountFiles("prefs.sqlite.damaged-"), 0);
    // The store is dropped while the disk is still full, so the waiting 13 has nowhere to go and
    // the file still says 12 below.
    s.reset();
    disk.Heal();
    EXPECT_EQ(PreferenceStore::Open(db.string())->GetInt("saveLevel"), 12);
}

TEST_F(StoreTest, ADatabaseHeldByAnotherProgramIsNotDamageAndWritesResumeWhenItLetsGo) {
    {
        auto s = PreferenceStore::Open(db.string());
        ASSERT_TRUE(s->SetInt("saveLevel", 3));
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    // In WAL mode an exclusive transaction shuts out other writers but not readers, which is why
    // the store can still read 3 while its own writes fail. The inserted row stays invisible to
    // others until the commit.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=WAL; BEGIN EXCLUSIVE; "
                                  "INSERT INTO prefs VALUES ('other', 1, 1)", nullptr, nullptr, nullptr), SQLITE_OK);
    testing_support::LogCapture log;
    auto s = PreferenceStore::Open(db.string());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetInt("saveLevel"), 3);
    EXPECT_FALSE(s->SetInt("saveLevel", 4));
    // Only the last value, 99, has to reach the disk later.
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(s->SetInt("saveTicket", i));  // no wait after the first
    EXPECT_EQ(s->GetInt("saveLevel"), 4);
    EXPECT_EQ(engine::storage::CurrentFault(), engine::storage::Fault::Locked);
    EXPECT_EQ(log.Count("Progress is not being saved"), 1);
    EXPECT_TRUE(log.Contains("another program holds the preference database"));

    // Committing, not rolling back, keeps the other program's row, so the last reads can check
    // that both sides' data survived.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The first write after the lock is released also carries the waiting saveLevel and
    // saveTicket.
    EXPECT_TRUE(s->SetInt("saveSound", 0));
    EXPECT_FALSE(engine::storage::Failing());
    s.reset();
    auto again = PreferenceStore::Open(db.string());
    EXPECT_EQ(again->GetInt("saveLevel"), 4);
    EXPECT_EQ(again->GetInt("saveTicket"), 99);
    EXPECT_EQ(again->GetInt("other"), 1);
    EXPECT_EQ(CountFiles("prefs.sqlite.damaged-"), 0);
}

// Covers two kinds of damage: a broken file header, and an intact header with a bad page further
// in, which looks like a database until its content is read.
TEST_F(StoreTest, ADamagedDatabaseIsRestoredFromItsBackupAndTheLogSaysWhy) {
    struct Case {
        const char* what;
        bool wholeFile;  // garbage over the file, else one damaged page inside it
    };
    for (const Case& c : {Case{"not a database", true}, Case{"a damaged page", false}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            auto s = PreferenceStore::Open(db.string());
            // 400 values of 64 characters are 25,600 bytes before any overhead, enough to spread
            // the table over several pages so that the damaged spot holds real data. Index 3 gives
            // 'd', which the check on filler3 relies on.
            for (int i = 0; i < 400; ++i) s->SetString("filler" + std::to_string(i), std::string(64, char('a' + i % 26)));
            s->SetInt("saveLevel", 7);
            ASSERT_TRUE(s->Backup());
            s->SetInt("saveLevel", 8);  // the level after the backup is the one that may be lost
        }
        ASSERT_TRUE(fs::exists(PreferenceStore::BackupPath(db.string())));
        {
            // Opening for both input and output keeps the existing content, so only the bytes
            // written here change.
            std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
            if (c.wholeFile) {
                f << "this is not a database, just some bytes that got here somehow";
            } else {
                // The offset is 12,296. With 4096-byte pages that is 8 bytes into the fourth page,
                // leaving the header and the first three pages as they were.
                f.seekp(4096 * 3 + 8);  // the middle of a page of the table
                for (int i = 0; i < 200; ++i) f.put(char(0xA5));
            }
        }
        testing_support::LogCapture log;
        auto s = PreferenceStore::Open(db.string());
        ASSERT_TRUE(s);
        // The answer is 7, the value at the time of the backup; 8 was written afterwards and
        // exists only in the damaged file.
        EXPECT_EQ(s->GetInt("saveLevel"), 7);
        EXPECT_EQ(s->GetString("filler3"), std::string(64, 'd'));
        ASSERT_EQ(log.Count("restored from its backup"), 1);
        // "not an error" is SQLite's text for a success code. Its absence shows that the log gives
        // the real cause and not a result that was overwritten before it was reported.
        EXPECT_EQ(log.Count("not an error"), 0);
        // The damaged file is kept even though the backup was good.
        EXPECT_EQ(CountFiles("prefs.sqlite.damaged-"), 1);
        EXPECT_TRUE(s->SetInt("saveLevel", 8));
    }
}
