#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/store/preference_store.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;
using engine::PreferenceStore;

namespace {

class StoreTest : public ::testing::Test {
protected:
    fs::path dir;
    fs::path db;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("velmora-store-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        db = dir / "prefs.sqlite";
    }
    void TearDown() override { fs::remove_all(dir); }
};

}  // namespace

TEST_F(StoreTest, AbsentKeysReadAsZeroOrEmptyAndKindsDoNotMix) {
    auto s = PreferenceStore::Open(db.string());
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->HasKey("saveExchangePoint"));
    EXPECT_EQ(s->GetInt("saveExchangePoint"), 0);
    EXPECT_EQ(s->GetFloat("saveExchangePoint"), 0.0f);
    EXPECT_EQ(s->GetString("saveArenaName"), "");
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
    EXPECT_EQ(s->GetInt("saveLevel"), 0);
    EXPECT_EQ(s->GetString("saveLevel"), "3");
}

TEST_F(StoreTest, KeysAndValuesAreDataNotSql) {
    auto s = PreferenceStore::Open(db.string());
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
    if (pid == 0) {
        auto s = PreferenceStore::Open(db.string());
        bool ok = s && s->SetInt("saveLevel", 42) && s->SetString("saveArenaName", "Kept");
        ::_exit(ok ? 0 : 3);  // no destructor, no close: as if the process died here
    }
    int status = 0;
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
    EXPECT_EQ(log.Count("unreadable"), 1);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("prefs.sqlite.damaged-")) {
            ++aside;
            std::ifstream f(e.path());
            std::string head;
            std::getline(f, head);
            EXPECT_TRUE(head.starts_with("this is not a database"));
        }
    EXPECT_EQ(aside, 1);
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
    auto s = PreferenceStore::Open(db.string());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(s->GetInt("k" + std::to_string(i)), i * i);
    EXPECT_EQ(s->GetFloat("f"), -1.5f);
}
