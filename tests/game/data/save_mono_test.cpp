// Round trips through the platform's own binary formatter (mono): files it writes must read
// here, files written here must read there, and for the same record the bytes must agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/game/data/data_fixture.h"
#include "engine/core/random.h"
#include "engine/store/preference_store.h"
#include "game/data/game_data.h"
#include "game/data/save_system.h"
#include "tests/game/data/save_cases.h"

namespace fs = std::filesystem;
using namespace data_test;

namespace {

fs::path FixtureExe() { return fs::path(VELMORA_BINARY).parent_path() / "mono-fixtures" / "Assembly-CSharp.exe"; }

bool HaveMono() { return std::system("command -v mono >/dev/null 2>&1 && command -v mcs >/dev/null 2>&1") == 0; }

// Runs a command; returns its exit code and standard output.
int RunCommand(const std::string& cmd, std::string* out = nullptr) {
    FILE* p = ::popen((cmd + (out ? "" : " >/dev/null")).c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        if (out) out->append(buf.data(), n);
    int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

class MonoRoundTrip : public DataDirTest {
protected:
    static inline bool ready = false;
    static inline std::string why;

    static void SetUpTestSuite() {
        if (!HaveMono()) {
            why = "mono and mcs are not installed (packages mono-runtime, mono-mcs)";
            return;
        }
        fs::path exe = FixtureExe();
        fs::create_directories(exe.parent_path());
        fs::path src = fs::path(__FILE__).parent_path() / "SaveFixtures.cs";
        // The assembly name of the game's classes comes from the output file name. Test
        // processes run in parallel: each compiles into its own folder and renames into place,
        // so no process ever runs a half-written program.
        fs::path own = exe.parent_path() / ("build-" + std::to_string(::getpid()));
        fs::create_directories(own);
        if (RunCommand("mcs -nologo -out:" + Quote(own / exe.filename()) + " " + Quote(src) + " 2>&1") != 0) {
            why = "mcs could not compile SaveFixtures.cs";
            return;
        }
        std::error_code ec;
        fs::rename(own / exe.filename(), exe, ec);
        fs::remove_all(own, ec);
        ready = true;
    }

    void SetUp() override {
        DataDirTest::SetUp();
        if (!ready) GTEST_SKIP() << why;
    }

    std::string MonoDump(const fs::path& file) {
        std::string out;
        EXPECT_EQ(RunCommand("mono " + Quote(FixtureExe()) + " dump " + Quote(file), &out), 0) << file;
        return out;
    }
    fs::path MonoWrite(const std::string& name) {
        fs::path file = dir / ("mono-" + name + ".velmora");
        EXPECT_EQ(RunCommand("mono " + Quote(FixtureExe()) + " write " + name + " " + Quote(file)), 0) << name;
        return file;
    }
};

}  // namespace

TEST_F(MonoRoundTrip, FilesTheFormatterWritesReadBackExactly) {
    for (const char* name : kSaveCases) {
        SCOPED_TRACE(name);
        fs::path file = MonoWrite(name);
        game::DecodeResult r = game::DecodeSaveGame(ReadBytes(file));
        ASSERT_TRUE(r.save) << r.error;
        EXPECT_EQ(Canonical(*r.save), Canonical(BuildCase(name)));
    }
}

TEST_F(MonoRoundTrip, FilesWrittenHereReadInTheFormatter) {
    for (const char* name : kSaveCases) {
        SCOPED_TRACE(name);
        fs::path file = dir / (std::string("ours-") + name + ".velmora");
        ASSERT_TRUE(game::SaveSystem::SaveData(BuildCase(name), file.string()));
        EXPECT_EQ(MonoDump(file), Canonical(BuildCase(name)));
    }
}

TEST_F(MonoRoundTrip, BytesMatchTheFormatterForTheSameRecord) {
    for (const char* name : kSaveCases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(game::EncodeSaveGame(BuildCase(name)), ReadBytes(MonoWrite(name)));
    }
}

TEST_F(MonoRoundTrip, ListWithSpareCapacityAndRecordsReadFromTheFormatterSurviveARewrite) {
    // The collection file the formatter wrote has a backing array of 8 for 5 entries; the game
    // adds one species and writes the file back; the formatter must see all six.
    fs::copy_file(MonoWrite("collection"), game::StaticString::pathSaveMonsterCollection);
    auto prefs = engine::PreferenceStore::Open(":memory:");
    engine::Random rng(1);
    game::GameData data(*prefs, rng, nullptr, 10);
    data.SaveMonsterCollection(44);
    data.SaveMonsterCollection(5);  // already there
    std::string dump = MonoDump(game::StaticString::pathSaveMonsterCollection);
    EXPECT_NE(dump.find("IDOfCaughtMonster items=[1,5,207,-4,2147483647,44,0,0] size=6 version=6"), std::string::npos)
        << dump;
}
