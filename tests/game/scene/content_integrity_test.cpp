// The shipped content holds together: every ID any table or rule names exists, every kind of
// map and template is there, and a broken file stops start-up with one line naming it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/paths.h"
#include "game/data/text_table.h"
#include "game/scene/content_error.h"
#include "game/scene/main_scene.h"

namespace fs = std::filesystem;

namespace {

const scene::GameContent& Content() {
    static std::shared_ptr<scene::GameContent> c = scene::LoadContent(engine::ContentDir());
    return *c;
}

std::set<int> CatalogueIds() {
    std::set<int> ids;
    for (auto& s : Content().monsters->species()) ids.insert(s.ID);
    return ids;
}

}  // namespace

TEST(ContentIntegrity, EveryNamedSpeciesExists) {
    auto ids = CatalogueIds();
    const auto& script = Content().levelScript;
    for (int r = 1; r < script.RowCount(); ++r)
        for (int c = 1; c <= 12; ++c) {
            int id = game::ReadInt(script, r, c);
            if (id > 0) { EXPECT_TRUE(ids.count(id)) << "level script row " << r << " column " << c << ": " << id; }
        }
    const auto& arena = Content().arenaTop100;
    for (int r = 1; r < arena.RowCount(); ++r)
        for (int c = 0; c < 12; ++c) {
            std::string header = game::ReadString(arena, 0, c);
            if (header.find("onster") == std::string::npos) continue;
            int id = game::ReadInt(arena, r, c);
            if (id > 0) { EXPECT_TRUE(ids.count(id)) << "arena row " << r << ": " << id; }
        }
    for (auto& s : Content().monsters->species())
        if (s.IDMonsterEvolve > 0) { EXPECT_TRUE(ids.count(s.IDMonsterEvolve)) << s.ID << " evolves into a missing species"; }
    for (int id : {203, 205, 207, 208, 145, 148, 150}) EXPECT_TRUE(ids.count(id)) << "shop or collection reward " << id;
}

TEST(ContentIntegrity, EveryKindOfTemplateIsThere) {
    const auto& c = Content();
    EXPECT_GE(c.maps.normal.size(), 4u);
    EXPECT_GE(c.maps.boss.size(), 2u);
    EXPECT_GE(c.maps.arena.size(), 2u);
    EXPECT_TRUE(c.maps.evolve);
    EXPECT_TRUE(c.maps.exchange);
    EXPECT_EQ(c.balls.monsterBall.size(), 4u);
    EXPECT_TRUE(c.bosses.boss && c.bosses.superBoss && c.bosses.exchangeBoss);
    EXPECT_GE(c.gloves.allGloves.size(), 10u);
    EXPECT_TRUE(c.sounds.FindMusic("BG1"));
    // The catalogue's order matters: its last ten entries are the final forms 201 to 210.
    auto& sp = c.monsters->species();
    ASSERT_GE(sp.size(), 10u);
    for (size_t i = sp.size() - 10; i < sp.size(); ++i) EXPECT_GT(sp[i].ID, 200);
}

// Copies the content, breaks one field, and starts the game on it.
TEST(ContentIntegrity, ABrokenFieldStopsStartUpWithOneLineNamingIt) {
    fs::path dir = fs::path(testing::TempDir()) / "broken-content";
    fs::remove_all(dir);
    fs::copy(engine::ContentDir(), dir, fs::copy_options::recursive);
    {
        std::ifstream in(dir / "balls.json");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        auto j = nlohmann::json::parse(text);
        ASSERT_TRUE(j.is_object());
        j.erase(j.begin());  // drop the file's first field
        std::ofstream(dir / "balls.json") << j.dump(2);
    }
    // Headless the content is read before anything else; in a window it is read while the
    // window opens, and the same line ends start-up when the main scene takes it in.
    for (const char* mode : {"--headless --frames 2", "--frames 60"}) {
        const bool window = std::string(mode).find("headless") == std::string::npos;
        std::string out = (fs::path(testing::TempDir()) / "broken-content.log").string();
        std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VELMORA_CONTENT_DIR=" + dir.string() + " " + VELMORA_BINARY + " " +
                          mode + " --data-dir " + (fs::path(testing::TempDir()) / "broken-data").string() + " >/dev/null 2>" + out;
        int rc = std::system(cmd.c_str());
        EXPECT_NE(rc, 0) << mode;
        std::ifstream log(out);
        std::string line, all;
        int lines = 0;
        while (std::getline(log, line)) {
            if (window && line.find("[info]") != std::string::npos) continue;  // the window's own report
            ++lines;
            all += line;
        }
        EXPECT_EQ(lines, 1) << mode << ": " << all;
        EXPECT_NE(all.find("balls.json"), std::string::npos) << all;
        EXPECT_NE(all.find("field '"), std::string::npos) << all;
    }
}
