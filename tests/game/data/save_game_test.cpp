/*
 * Checks the two outside forms of a SaveGame: the binary stream and the JSON text. The encoder is
 * checked against fixed bytes and through the general nrbf reader, while the decoder also gets
 * graphs built by hand that do not match the class. The JSON tests send the shared cases out to
 * text and back, then feed in input that must be refused with a reason.
 */
#include <gtest/gtest.h>

#include "engine/nrbf/nrbf.h"
#include "game/data/save_game.h"
#include "game/data/save_json.h"
#include "tests/game/data/save_cases.h"

using namespace data_test;

TEST(SaveGameCodec, EncodesTheFormatterLayout) {
    std::vector<uint8_t> b = game::EncodeSaveGame(BuildCase("bar"));
    // Header: record 0, root id 1, header id -1, version 1.0.
    const std::vector<uint8_t> header = {0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0};
    // The length is asserted first because the next two checks read 17 header bytes and the one
    // after them.
    ASSERT_GT(b.size(), header.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin()));
    EXPECT_EQ(b[header.size()], 12) << "the library record follows the header";
    EXPECT_EQ(b.back(), 11) << "the stream ends with its end record";
    auto graph = engine::nrbf::Read(b).graph;
    ASSERT_TRUE(graph);
    // std::get throws if the root is not a class object, so another kind of root also fails the
    // test.
    const auto& root = std::get<engine::nrbf::ClassObject>(*graph->Find(graph->root));
    EXPECT_EQ(root.info->name, "SaveGame");
    EXPECT_EQ(root.info->library, game::kGameAssemblyName);
    const std::vector<std::string> members = {"arrayIDMonster", "arrayLvUnlock", "IDOfCaughtMonster",
                                              "glovesStatus", "collectionRewardStatus", "arenaData100s"};
    EXPECT_EQ(root.info->memberNames, members);
    // The "bar" case sets the first two members only. The other four are still listed by name and
    // hold null, so absence is stored as a value, not as a missing member.
    for (int i = 2; i < 6; ++i) EXPECT_TRUE(root.members[size_t(i)].IsNull()) << members[size_t(i)];
}

TEST(SaveGameCodec, DecodeMatchesMembersByNameAndRejectsForeignClasses) {
    namespace nrbf = engine::nrbf;
    using nrbf::TypeInfo;
    // Builds a stream with two objects: the root with the given class name and members as object
    // 1, and the integer array {0, 9} as object 2. Ref(2) in a case points at that array.
    auto graphWith = [](std::string rootName, std::vector<std::string> names, std::vector<nrbf::Value> values,
                        std::vector<TypeInfo> types) {
        nrbf::Graph g;
        g.root = 1;
        g.objects[1] = nrbf::ClassObject{
            std::make_shared<const nrbf::ClassInfo>(nrbf::ClassInfo{rootName, "Lib", names, types}), values};
        nrbf::ArrayObject a;
        a.element = TypeInfo::Prim(nrbf::PrimitiveType::Int32);
        a.items = {nrbf::Value::Int32(0), nrbf::Value::Int32(9)};
        g.objects[2] = a;
        return nrbf::Write(g);
    };
    auto intArray = TypeInfo::PrimArray(nrbf::PrimitiveType::Int32);
    // A record that lacks members keeps them absent; one that names a member this game does
    // not know is damaged (a changed byte in a name must not read as a missing member).
    auto r = game::DecodeSaveGame(graphWith("SaveGame", {"arrayLvUnlock"}, {nrbf::Value::Ref(2)}, {intArray}));
    ASSERT_TRUE(r.save) << r.error;
    EXPECT_FALSE(r.save->arrayIDMonster);
    EXPECT_EQ(r.save->arrayLvUnlock, (std::vector<int32_t>{0, 9}));

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // These streams are readable nrbf, but their content does not fit a SaveGame: the same integer
    // array is offered as a float array or a list, for example.
    const Case bad[] = {
        {"another root class", graphWith("Evil", {"arrayIDMonster"}, {nrbf::Value::Ref(2)}, {intArray})},
        {"wrong member type", graphWith("SaveGame", {"glovesStatus"}, {nrbf::Value::Ref(2)}, {intArray})},
        {"a list that is no list", graphWith("SaveGame", {"IDOfCaughtMonster"}, {nrbf::Value::Ref(2)}, {intArray})},
        {"an unknown member", graphWith("SaveGame", {"somethingNew", "arrayLvUnlock"},
                                        {nrbf::Value::Int32(5), nrbf::Value::Ref(2)},
                                        {TypeInfo::Prim(nrbf::PrimitiveType::Int32), intArray})},
    };
    for (const Case& c : bad) {
        auto d = game::DecodeSaveGame(c.bytes);
        EXPECT_FALSE(d.save) << c.what;
        // wellFormed stays true without a save, which separates a sound stream with the wrong
        // content from a broken one.
        EXPECT_TRUE(d.wellFormed) << c.what;
    }
}

TEST(SaveGameCodec, ListSizeBeyondItsBackingArrayIsRejected) {
    game::SaveGame s;
    // The backing array holds two values but the size claims three. The encoder writes this as it
    // stands, so the decoder has to compare the two numbers itself.
    s.IDOfCaughtMonster = game::IntList{{1, 2}, 3, 1};
    EXPECT_FALSE(game::DecodeSaveGame(game::EncodeSaveGame(s)).save);
}

TEST(SaveJson, DumpAndWriteRoundTrip) {
    for (const char* name : kSaveCases) {
        game::SaveGame s = BuildCase(name);
        auto j = game::SaveGameToJson(s);
        // Going through dumped text also tests how numbers and accents are written, which passing
        // the JSON object straight back would not.
        auto back = game::SaveGameFromJson(nlohmann::ordered_json::parse(j.dump()));
        ASSERT_TRUE(back) << name;
        // The list comes back as its values (its spare capacity is not part of the JSON).
        if (s.IDOfCaughtMonster) s.IDOfCaughtMonster = game::IntList::FromValues(s.IDOfCaughtMonster->Values());
        EXPECT_EQ(*back, s) << name;
    }
    auto j = game::SaveGameToJson(BuildCase("full"));
    EXPECT_EQ(j.begin().key(), "arrayIDMonster");
    // The fraction is kept, so a whole-numbered float does not turn into an integer in the text.
    EXPECT_EQ(j["glovesStatus"].dump(), "[2.0]");
    EXPECT_EQ(j["arenaData100s"][0]["nameArena"], "Zoé");
    EXPECT_TRUE(game::SaveGameToJson(BuildCase("empty"))["arenaData100s"].is_null());
    // 2.1 as a float widens to about 2.0999999 as a double, so this text shows that the short
    // float form is written.
    EXPECT_EQ(game::SaveGameToJson(BuildCase("gloves"))["glovesStatus"][0].dump(), "2.1");
}

TEST(SaveJson, RejectsBadInputWithAReason) {
    // In order: a root that is no object, a string among integers, 2 to the 32nd (0 if cut to 32
    // bits), an unknown key, a number used as a boolean, a record lacking fields, and a complete
    // record whose name is a number.
    const char* bad[] = {
        R"([1,2])",
        R"({"arrayIDMonster": [1, "two"]})",
        R"({"arrayIDMonster": [4294967296]})",
        R"({"unknown": 1})",
        R"({"collectionRewardStatus": [1]})",
        R"({"arenaData100s": [{"rankArena": 1}]})",
        R"({"arenaData100s": [{"rankArena": 1, "avatarArena": 1, "nameArena": 5, "monster1Arena": 1, "monster2Arena": 1, "monster3Arena": 1, "monster4Arena": 1, "monster5Arena": 1, "pointArena": 1}]})",
    };
    for (const char* text : bad) {
        // Declared inside the loop, so each input has to supply its own reason.
        std::string error;
        EXPECT_FALSE(game::SaveGameFromJson(nlohmann::ordered_json::parse(text), &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}
