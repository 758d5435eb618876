#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/game/data/data_fixture.h"
#include "game/data/save_system.h"
#include "tests/game/data/save_cases.h"
#include "tests/support/harness.h"

using namespace data_test;
using game::SaveSystem;

namespace {
class SaveSystemTest : public DataDirTest {};
}  // namespace

TEST_F(SaveSystemTest, SaveThenLoadGivesTheRecordBack) {
    for (const char* name : kSaveCases) {
        std::string path = (dir / name).string();
        ASSERT_TRUE(SaveSystem::SaveData(BuildCase(name), path));
        auto back = SaveSystem::LoadData(path);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(*back, BuildCase(name)) << name;
    }
    EXPECT_TRUE(FilesStartingWith("bar.tmp").empty());
}

TEST_F(SaveSystemTest, AWriterKilledMidSaveLeavesTheOldFileReadable) {
    std::string path = (dir / "saveArenaTop100Rank.velmora").string();
    game::SaveGame old = BuildCase("full");
    ASSERT_TRUE(SaveSystem::SaveData(old, path));
    game::SaveGame bigger = BuildCase("arena");  // several chunks long
    ASSERT_GT(game::EncodeSaveGame(bigger).size(), 4096u);

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SaveSystem::SetWriteHookForTest([](size_t written, size_t total) {
            if (written < total) ::raise(SIGKILL);  // die with part of the new file written
        });
        SaveSystem::SaveData(bigger, path);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer should have been killed mid-save";

    auto back = SaveSystem::LoadData(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, old);
    // The next save replaces the file (and the leftover temporary one) cleanly.
    ASSERT_TRUE(SaveSystem::SaveData(bigger, path));
    EXPECT_EQ(*SaveSystem::LoadData(path), bigger);
}

TEST_F(SaveSystemTest, MissingFileLogsAndYieldsNone) {
    testing_support::LogCapture log;
    std::string path = game::StaticString::pathSaveGloves;
    EXPECT_FALSE(SaveSystem::LoadData(path));
    EXPECT_TRUE(log.Contains("Save file not found in" + path));
}

TEST_F(SaveSystemTest, UnreadableFileIsKeptAsideAndTreatedAsMissing) {
    std::vector<uint8_t> good = game::EncodeSaveGame(BuildCase("bar"));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> truncated(good.begin(), good.begin() + ptrdiff_t(good.size() / 2));
    std::vector<uint8_t> notSave = good;
    // Rename the root class: a well-formed stream of some other type.
    for (size_t i = 0; i + 8 <= notSave.size(); ++i)
        if (std::memcmp(&notSave[i], "SaveGame", 8) == 0) std::memcpy(&notSave[i], "SaveGamf", 8);
    const Case cases[] = {{"empty", {}}, {"truncated", truncated}, {"garbage", {1, 2, 3, 4, 5}}, {"other class", notSave}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string path = game::StaticString::pathSaveMonsterView;
        WriteBytes(path, c.bytes);
        testing_support::LogCapture log;
        EXPECT_FALSE(SaveSystem::LoadData(path));
        EXPECT_EQ(log.Count("Unreadable save file"), 1);
        EXPECT_FALSE(SaveSystem::FileExists(path));
        auto aside = FilesStartingWith("saveMonsterView.velmora.unreadable-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes);  // nothing lost
    }
}

TEST_F(SaveSystemTest, SecondAttemptReadsOnFromWhereTheFirstStopped) {
    // A damaged start (a header, then a byte that is no record) followed by a whole stream.
    std::vector<uint8_t> bytes = {0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0xEE};
    std::vector<uint8_t> good = game::EncodeSaveGame(BuildCase("rewards"));
    bytes.insert(bytes.end(), good.begin(), good.end());
    std::string path = (dir / "x.velmora").string();
    WriteBytes(path, bytes);
    auto back = SaveSystem::LoadData(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, BuildCase("rewards"));
    EXPECT_TRUE(SaveSystem::FileExists(path));
}
