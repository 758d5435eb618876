// `velmora save dump` and `save write`: never a crash, nothing written that the game would
// refuse to read, and only regular files written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "game/data/save_json.h"
#include "game/data/save_system.h"
#include "tests/game/data/data_fixture.h"
#include "tests/game/data/save_cases.h"
#include "tests/support/harness.h"

using namespace data_test;
using game::SaveFile;

namespace {

class SaveTool : public DataDirTest {
protected:
    // Runs `velmora save ARGS`; the exit status, with standard error in `err`.
    int Save(const std::string& args, std::string& err) {
        // The arguments are appended unquoted, which lets a test add a redirection such as
        // </dev/zero.
        return testing_support::RunApp(std::string(VELMORA_BINARY) + " save " + args, err);
    }
};

// The name goes into the JSON as it is, so a caller has to escape quotes and backslashes itself.
std::string Arena(const std::string& name) {
    return R"({"arenaData100s": [{"rankArena": 1, "avatarArena": 1, "nameArena": ")" + name +
           R"(", "monster1Arena": 1, "monster2Arena": 1, "monster3Arena": 1, "monster4Arena": 1, "monster5Arena": 1, "pointArena": 1}]})";
}

}  // namespace

TEST_F(SaveTool, DumpShowsTextThatIsNotUtf8WithReplacementCharacters) {
    game::SaveGame s = BuildCase("full");
    (*s.arenaData100s)[0]->nameArena = std::string("Zo\xE9 \xF0\x9F", 6);  // Latin-1, a cut-off emoji
    bool replaced = false;
    std::string text = game::SaveGameToJsonText(s, &replaced);
    EXPECT_TRUE(replaced);
    // EF BF BD is U+FFFD in UTF-8, here in the place of the lone E9.
    EXPECT_NE(text.find("Zo\xEF\xBF\xBD"), std::string::npos) << text;
    EXPECT_TRUE(game::IsUtf8(text));
    // The flag is still true from the first call, so this also checks that a clean save sets it
    // back to false.
    game::SaveGameToJsonText(BuildCase("full"), &replaced);
    EXPECT_FALSE(replaced) << "proper UTF-8 (Zoé, Ñandú) is left alone";
    // In order: an overlong form of "/", a surrogate (U+D800), a value above U+10FFFF, a
    // continuation byte on its own, and a three-byte sequence cut after two.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "a\xE2\x82"})
        EXPECT_FALSE(game::IsUtf8(bad)) << bad;

    std::string path = (dir / "names.velmora").string();
    WriteBytes(path, game::EncodeSaveGame(s));
    std::string err;
    // Bad text does not fail the dump: the exit status stays 0 and the note goes to standard
    // error.
    EXPECT_EQ(Save("dump " + path, err), 0) << err;
    EXPECT_NE(err.find("not UTF-8"), std::string::npos) << err;
}

TEST_F(SaveTool, WriteRefusesWhatTheGamesReaderWouldRefuse) {
    game::SaveBounds game;
    game.barSlots = 256;
    game.species = 210;
    struct Case {
        const char* what;
        std::string json;
        SaveFile file;
        bool ok;
    };
    // Builds a JSON array of n zeros, so zeros(3) gives [0,0,0]; n must be at least 1, since the
    // first zero is always there.
    auto zeros = [](size_t n) {
        std::string t = "[0";
        for (size_t i = 1; i < n; ++i) t += ",0";
        return t + "]";
    };
    // Limits are tried from both sides, 65,536 against 65,537 items and 1 MiB against one byte
    // more. The deeply nested inputs must come back as a refusal, not exhaust the stack. In the
    // last case the brackets and the escaped quote sit inside a string, so they must not count as
    // nesting.
    const Case cases[] = {
        {"a bar the game writes", R"({"arrayIDMonster": [0, 3], "arrayLvUnlock": [0, 0]})", SaveFile::MonsterView, true},
        {"a bar longer than the game grants", R"({"arrayIDMonster": )" + zeros(257) + "}", SaveFile::MonsterView, false},
        {"a bar file without its slots", R"({"arrayLvUnlock": [0]})", SaveFile::MonsterView, false},
        {"an array over 65,536 items", R"({"arrayLvUnlock": )" + zeros(65537) + "}", SaveFile::Other, false},
        {"an array of 65,536 items", R"({"arrayLvUnlock": )" + zeros(65536) + "}", SaveFile::Other, true},
        {"a string over 1 MiB", Arena(std::string((1u << 20) + 1, 'a')), SaveFile::Other, false},
        {"a string of 1 MiB", Arena(std::string(1u << 20, 'a')), SaveFile::Other, true},
        {"not JSON", "{", SaveFile::Other, false},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), SaveFile::Other, false},
        {"deep objects", [] {
             std::string t;
             for (int i = 0; i < 100000; ++i) t += R"({"glovesStatus":)";
             return t + "1" + std::string(100000, '}');
         }(), SaveFile::Other, false},
        {"deep arrays in a member", R"({"glovesStatus":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
         SaveFile::Other, false},
        {"brackets inside a name", Arena(std::string(100, '[') + "\\\"{"), SaveFile::Other, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the bar cases get the 256-slot bounds, which is why 257 zeros are refused there;
        // the others run with default bounds.
        std::string error;
        auto bytes = game::SaveFileFromJsonText(c.json, c.file, c.file == SaveFile::Other ? game::SaveBounds{} : game,
                                                &error);
        EXPECT_EQ(bool(bytes), c.ok) << error;
        if (!bytes) {
            EXPECT_FALSE(error.empty());
        }
        // Whatever the writer accepts must also decode, or the tool could produce a file the game
        // rejects.
        if (bytes) {
            EXPECT_TRUE(game::DecodeSaveGame(*bytes).save);
        }
    }
}

TEST_F(SaveTool, WriteBoundsWhatItReadsAndWritesOnlyRegularFiles) {
    std::string err;
    std::string target = (dir / "saveMonsterView.velmora").string();
    // The input never ends, so this returns only if the tool stops reading at a size limit.
    EXPECT_EQ(Save("write - " + target + " </dev/zero", err), 1);
    EXPECT_NE(err.find("larger than any save"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(target));
    // Only a regular file or standard input is read: a device or a FIFO with no writer is
    // refused at once instead of being read for ever.
    const std::string fifo = (dir / "input.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The directory is the third kind of refused input, next to a device and a FIFO.
    for (const std::string& input : {std::string("/dev/zero"), fifo, dir.string()}) {
        err.clear();
        EXPECT_EQ(Save("write " + input + " " + target, err), 1) << input;
        EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    }
    EXPECT_FALSE(std::filesystem::exists(target));

    std::string json = (dir / "bar.json").string();
    {
        // The inner block closes the stream, so the JSON is fully on disk before the tool reads
        // it.
        std::ofstream f(json);
        f << R"({"arrayIDMonster": [0, 3], "arrayLvUnlock": [0, 0]})";
    }
    // The folder carries the save extension and the JSON is valid, so only the kind of target can
    // cause the refusal.
    std::filesystem::create_directories(dir / "folder.velmora");
    for (std::string bad : {std::string("/dev/null"), (dir / "folder.velmora").string()}) {
        err.clear();
        EXPECT_EQ(Save("write " + json + " " + bad, err), 1) << bad;
        EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    }
    struct stat st {};
    // Checks the file type afterwards because a writer that renames a new file over its target
    // could replace the device, given the rights to do so.
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is still a device";
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.velmora"));

    err.clear();
    // The same JSON and the target path from the refused runs now succeed, so those refusals came
    // from the other argument.
    EXPECT_EQ(Save("write " + json + " " + target, err), 0) << err;
    EXPECT_TRUE(game::SaveSystem::Inspect(target));
    err.clear();
    EXPECT_EQ(Save("dump /dev/zero", err), 1);
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
}
