/*
 * Drives SaveSystem against real files in the fixture's folder: records are encoded, written,
 * damaged or blocked, then loaded again and compared with what went in. The tests separate three
 * outcomes of a load: a missing file, a file whose content is refused and moved aside under an
 * ".unreadable-" name, and a disk that fails while the file itself is left alone. Faults, bounds,
 * unsaved records and the storage status live in process-wide state rather than in the fixture, so
 * a test that changes them has to put them back before it ends.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>

#include "engine/nrbf/nrbf.h"
#include "engine/store/storage_status.h"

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
    // The "bar" case is saved under the plain name bar, so a temporary file left over from its
    // save would show up under this prefix.
    EXPECT_TRUE(FilesStartingWith("bar.tmp").empty());
}

TEST_F(SaveSystemTest, AWriterKilledMidSaveLeavesTheOldFileReadable) {
    std::string path = (dir / "saveArenaTop100Rank.velmora").string();
    game::SaveGame old = BuildCase("full");
    ASSERT_TRUE(SaveSystem::SaveData(old, path));
    game::SaveGame bigger = BuildCase("arena");  // several chunks long
    // The kill below needs a hook call with written still under total, so the record must be too
    // long to go out in one piece. This check guards that premise if the arena case is ever made
    // smaller.
    ASSERT_GT(game::EncodeSaveGame(bigger).size(), 4096u);

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The hook is set after the fork, so it exists in the child's memory alone and the parent's
    // later saves run without it. SIGKILL cannot be caught, which means no destructor or cleanup
    // code gets to tidy up the half-written file.
    if (pid == 0) {
        SaveSystem::SetWriteHookForTest([](size_t written, size_t total) {
            if (written < total) ::raise(SIGKILL);  // die with part of the new file written
        });
        // If the hook did not fire, the child leaves through _exit with status 0, which skips the
        // test framework's own shutdown in the child and makes the WIFSIGNALED check in the parent
        // fail.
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
    // The log text has no space between "in" and the path, and the match is on the exact wording.
    EXPECT_TRUE(log.Contains("Save file not found in" + path));
}

TEST_F(SaveSystemTest, UnreadableFileIsKeptAsideAndTreatedAsMissing) {
    std::vector<uint8_t> good = game::EncodeSaveGame(BuildCase("bar"));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> truncated(good.begin(), good.begin() + ptrdiff_t(good.size() / 2));
    // Both class names have eight letters, so the length stored ahead of the name stays right and
    // the stream still parses. The refusal therefore has to come from the name and not from broken
    // framing.
    std::vector<uint8_t> notSave = good;
    // Rename the root class: a well-formed stream of some other type.
    for (size_t i = 0; i + 8 <= notSave.size(); ++i)
        if (std::memcmp(&notSave[i], "SaveGame", 8) == 0) std::memcpy(&notSave[i], "SaveGamf", 8);
    const Case cases[] = {{"empty", {}}, {"truncated", truncated}, {"garbage", {1, 2, 3, 4, 5}}, {"other class", notSave}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting each case from an empty folder lets the count of one set-aside file below
        // belong to this case alone.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string path = game::StaticString::pathSaveMonsterView;
        WriteBytes(path, c.bytes);
        testing_support::LogCapture log;
        EXPECT_FALSE(SaveSystem::LoadData(path));
        EXPECT_EQ(log.Count("Unreadable save file"), 1);
        // Once moved aside, the save's own name is free again, so a later load finds no file and
        // does not trip over the same damage twice.
        EXPECT_FALSE(SaveSystem::FileExists(path));
        auto aside = FilesStartingWith("saveMonsterView.velmora.unreadable-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes);  // nothing lost
    }
}

TEST_F(SaveSystemTest, SecondAttemptReadsOnFromWhereTheFirstStopped) {
    // A damaged start (a header, then a byte that is no record) followed by a whole stream.
    std::vector<uint8_t> bytes = {0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0xEE};
    // The header takes 17 bytes and 0xEE is the eighteenth, so the good stream begins at offset
    // 18. The second attempt has to start there, after the bad byte and not at the front of the
    // file.
    std::vector<uint8_t> good = game::EncodeSaveGame(BuildCase("rewards"));
    bytes.insert(bytes.end(), good.begin(), good.end());
    std::string path = (dir / "x.velmora").string();
    WriteBytes(path, bytes);
    auto back = SaveSystem::LoadData(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, BuildCase("rewards"));
    // A load that succeeds on the second attempt counts as a success, so the file keeps its name.
    EXPECT_TRUE(SaveSystem::FileExists(path));
}

namespace {
// Which members a record holds, for telling a lost member from a changed value.
std::vector<bool> MembersPresent(const game::SaveGame& s) {
    // The result is compared position by position with that of another record. A member added to
    // SaveGame must be added here too, or the bit flip test will not notice its loss.
    return {bool(s.arrayIDMonster), bool(s.arrayLvUnlock), bool(s.IDOfCaughtMonster), bool(s.glovesStatus),
            bool(s.collectionRewardStatus), bool(s.arenaData100s)};
}
}  // namespace

TEST_F(SaveSystemTest, NoSingleBitFlipLosesAMemberSilently) {
    // Any damage either makes the file unreadable (kept aside) or leaves every member there:
    // a flip in a member name no longer reads as that member being absent.
    for (const char* name : {"full", "collection", "bar"}) {
        SCOPED_TRACE(name);
        const game::SaveGame original = BuildCase(name);
        const std::vector<uint8_t> good = game::EncodeSaveGame(original);
        int lost = 0, refused = 0;
        // Bit 19, for example, is bit 3 of byte 2 (19 / 8 = 2, 19 % 8 = 3), so that byte is XORed
        // with 0x08. Each round starts from a fresh copy, so there is one flipped bit at a time.
        for (size_t bit = 0; bit < good.size() * 8; ++bit) {
            std::vector<uint8_t> bytes = good;
            bytes[bit / 8] ^= uint8_t(1u << (bit % 8));
            game::DecodeResult r = game::DecodeSaveGame(bytes);
            if (!r.save) {
                ++refused;
                continue;
            }
            // Changed values are accepted, since a flip inside a number cannot be told from a real
            // one. The list's size is compared as well, because a smaller size would hide caught
            // monsters while the member still counts as present.
            if (MembersPresent(*r.save) != MembersPresent(original) ||
                (original.IDOfCaughtMonster && r.save->IDOfCaughtMonster->size < original.IDOfCaughtMonster->size)) {
                ADD_FAILURE() << "bit " << bit << " lost a member or the caught monsters without a word";
                ++lost;
            }
            // Ends the whole test at the sixth loss, so a broken decoder does not flood the log
            // with thousands of failures.
            if (lost > 5) return;
        }
        // Guards against a decoder that accepts everything, which would leave the damage handling
        // untested.
        EXPECT_GT(refused, 0);
    }
}

TEST_F(SaveSystemTest, ADamagedMemberNameIsKeptAsideLikeAnyUnreadableFile) {
    std::string path = game::StaticString::pathSaveMonsterCollection;
    std::vector<uint8_t> bytes = game::EncodeSaveGame(BuildCase("collection"));
    auto at = std::search(bytes.begin(), bytes.end(), std::begin("IDOfCaughtMonster"), std::end("IDOfCaughtMonster") - 1);
    ASSERT_NE(at, bytes.end());
    // XOR with 0x20 switches the case of an ASCII letter: D (0x44) becomes d (0x64). The name
    // keeps its length, so the rest of the stream still lines up.
    at[1] ^= 0x20;  // "IdOfCaughtMonster"
    WriteBytes(path, bytes);
    testing_support::LogCapture log;
    EXPECT_FALSE(SaveSystem::LoadData(path));
    EXPECT_TRUE(log.Contains("unknown member \"IdOfCaughtMonster\""));
    auto aside = FilesStartingWith("saveMonsterCollection.velmora.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), bytes);
}

TEST_F(SaveSystemTest, RecordsFromOtherVersionsLoadWhenTheyLackOnlyWhatTheGameCanDoWithout) {
    namespace nrbf = engine::nrbf;
    using nrbf::TypeInfo;
    auto intArray = TypeInfo::PrimArray(nrbf::PrimitiveType::Int32);
    // A record with only the members named here, each an array [0, 9].
    auto file = [&](std::vector<std::string> names) {
        nrbf::Graph g;
        g.root = 1;
        std::vector<nrbf::Value> values;
        std::vector<TypeInfo> types;
        for (size_t i = 0; i < names.size(); ++i) {
            nrbf::ArrayObject a;
            a.element = TypeInfo::Prim(nrbf::PrimitiveType::Int32);
            a.items = {nrbf::Value::Int32(0), nrbf::Value::Int32(9)};
            // Id 1 is the root record, so the arrays are numbered from 2: two names give arrays 2
            // and 3, and the root's values refer to them by those ids.
            g.objects[int32_t(i) + 2] = a;
            values.push_back(nrbf::Value::Ref(int32_t(i) + 2));
            types.push_back(intArray);
        }
        g.objects[1] = nrbf::ClassObject{
            std::make_shared<const nrbf::ClassInfo>(nrbf::ClassInfo{"SaveGame", game::kGameAssemblyName, names, types}),
            values};
        return nrbf::Write(g);
    };
    struct Case {
        const char* what;
        std::vector<std::string> members;
        bool loads;
    };
    const Case cases[] = {
        {"only the bar's members (an older record)", {"arrayIDMonster", "arrayLvUnlock"}, true},
        {"members in another order", {"arrayLvUnlock", "arrayIDMonster"}, true},
        {"no unlock levels (slots keep theirs)", {"arrayIDMonster"}, true},
        {"no slot IDs", {"arrayLvUnlock"}, false},
        {"a member this game does not know", {"arrayIDMonster", "arrayLvUnlock", "arrayColours"}, false},
        {"a member twice", {"arrayIDMonster", "arrayIDMonster"}, false},
    };
    std::string path = game::StaticString::pathSaveMonsterView;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, file(c.members));
        std::string error;
        auto s = SaveSystem::Inspect(path, &error);
        EXPECT_EQ(bool(s), c.loads) << error;
        if (s) { EXPECT_EQ(s->arrayIDMonster, (std::vector<int32_t>{0, 9})); }
    }
}

TEST_F(SaveSystemTest, AFullOrFailingDiskIsNotDamageAndIsLoggedOncePerKind) {
    // Clears any fault an earlier test left behind; otherwise the first failure here might not
    // count as new and the log count would be off.
    engine::storage::ResetForTest();
    std::string path = game::StaticString::pathSaveMonsterView;
    ASSERT_TRUE(SaveSystem::SaveData(BuildCase("bar"), path));
    const std::vector<uint8_t> before = ReadBytes(path);
    testing_support::LogCapture log;

    // The first argument is the error for reads and the second the error for writes; zero means no
    // fault.
    SaveSystem::SetFaultForTest(0, ENOSPC);
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(SaveSystem::SaveData(BuildCase("full"), path));
    EXPECT_EQ(engine::storage::CurrentFault(), engine::storage::Fault::DiskFull);
    EXPECT_EQ(ReadBytes(path), before);
    // The file still holds the bar record, so the full record can only come from what SaveSystem
    // remembers of the failed save.
    EXPECT_EQ(SaveSystem::LoadData(path), BuildCase("full")) << "the run goes on with what it saved";
    SaveSystem::SetFaultForTest(0, 0);
    // Without this the loads below could be answered from memory and never reach the failing read.
    SaveSystem::ForgetUnsavedForTest();  // as a restart would

    SaveSystem::SetFaultForTest(EIO, 0);
    bool unavailable = false;
    // The flag tells a caller that the file could not be read, which an empty result alone would
    // not separate from a missing save.
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(SaveSystem::LoadData(path, &unavailable));
    EXPECT_TRUE(unavailable);
    SaveSystem::SetFaultForTest(0, 0);

    // Fifty failed saves and fifty failed loads come down to two lines, one for the full disk and
    // one for the read error.
    EXPECT_EQ(log.Count("Progress is not being saved"), 2) << "one line for each kind";
    EXPECT_EQ(ReadBytes(path), before);
    // The prefix ends in a dot, so the save file itself does not match, while a set-aside copy
    // would.
    EXPECT_TRUE(FilesStartingWith("saveMonsterView.velmora.").empty()) << "nothing moved aside, no temporary left";
    EXPECT_TRUE(SaveSystem::SaveData(BuildCase("full"), path));
    EXPECT_FALSE(engine::storage::Failing());

    // A save that could not be written lands with the next one that can.
    std::string other = game::StaticString::pathSaveGloves;
    // At this point the file holds the full record. The failed bar save stays in memory, and
    // saving the gloves to another path is what gets it written.
    SaveSystem::SetFaultForTest(0, EIO);
    EXPECT_FALSE(SaveSystem::SaveData(BuildCase("bar"), path));
    SaveSystem::SetFaultForTest(0, 0);
    EXPECT_TRUE(SaveSystem::SaveData(BuildCase("gloves"), other));
    // Drops the remembered records so that the load below has to prove the bar record is really on
    // disk.
    SaveSystem::ForgetUnsavedForTest();
    EXPECT_EQ(SaveSystem::LoadData(path), BuildCase("bar"));
    engine::storage::ResetForTest();
}

TEST_F(SaveSystemTest, SavesBeyondWhatTheGameWritesAreKeptAside) {
    game::SaveBounds bounds;
    bounds.barSlots = 9;
    bounds.species = 4;
    // The bounds are static and outlive this test, hence the reset to the defaults at the end.
    SaveSystem::SetBounds(bounds);
    struct Case {
        std::string file;
        game::SaveGame save;
        bool loads;
    };
    auto bar = [](size_t n) {
        game::SaveGame s;
        s.arrayIDMonster = std::vector<int32_t>(n, -1);
        s.arrayLvUnlock = std::vector<int32_t>(n, 0);
        return s;
    };
    auto collection = [](int n) {
        game::SaveGame s;
        s.IDOfCaughtMonster.emplace();
        for (int i = 0; i < n; ++i) s.IDOfCaughtMonster->Add(i + 1);
        return s;
    };
    // The count is harmless here; the NaN value is what gets the file refused.
    game::SaveGame nanGlove;
    nanGlove.glovesStatus = std::vector<float>{2.f, std::numeric_limits<float>::quiet_NaN()};
    const Case cases[] = {
        {"saveMonsterView.velmora", bar(9), true},          {"saveMonsterView.velmora", bar(10), false},
        {"saveMonsterView.velmora", bar(65536), false},     {"saveMonsterCollection.velmora", collection(4), true},
        {"saveMonsterCollection.velmora", collection(5), false}, {"saveGloves.velmora", nanGlove, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(game::EncodeSaveGame(c.save).size()) + " bytes");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string path = (dir / c.file).string();
        // Writes the bytes directly, so even an oversized record reaches the disk and the limits
        // are tested on the loading side.
        WriteBytes(path, game::EncodeSaveGame(c.save));
        testing_support::LogCapture log;
        EXPECT_EQ(bool(SaveSystem::LoadData(path)), c.loads);
        EXPECT_EQ(FilesStartingWith(c.file + ".unreadable-").size(), c.loads ? 0u : 1u);
    }
    SaveSystem::SetBounds({});
}

TEST_F(SaveSystemTest, OnlyRegularFilesAreReplaced) {
    if (!std::filesystem::exists("/dev/null")) GTEST_SKIP();
    // A save that renamed its temporary file over this name would replace the link with a regular
    // file, which the is_symlink check below would reveal.
    std::filesystem::create_symlink("/dev/null", dir / "device.velmora");
    std::filesystem::create_directories(dir / "folder.velmora");
    for (const char* name : {"device.velmora", "folder.velmora"}) {
        EXPECT_FALSE(SaveSystem::SaveData(BuildCase("bar"), (dir / name).string())) << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "device.velmora"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.velmora"));
}
