// Every text the game shows from its content, and every name it can show (monsters, arena
// players), is drawn with the bundled fonts' own glyphs: none falls back to a placeholder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/ui/font.h"
#include "game/data/static_string.h"
#include "game/scene/content_error.h"

namespace {

void Strings(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_string()) out.push_back(j.get<std::string>());
    else if (j.is_array() || j.is_object())
        for (const auto& v : j) Strings(v, out);
}

}  // namespace

TEST(ContentTexts, EveryShownTextHasItsGlyphsInBothFaces) {
    const auto dir = engine::ContentDir();
    std::vector<std::string> texts;
    for (const char* file : {"ui.json", "results.json", "arena.json"}) Strings(content::LoadJson(dir / file), texts);
    const nlohmann::json catalogue = content::LoadJson(dir / "catalogue.json");
    for (const auto& s : catalogue.at("species")) texts.push_back(s.value("monsterName", ""));
    for (auto name : game::StaticString::arenaName) texts.emplace_back(name);
    ASSERT_GT(texts.size(), 900u);
    for (bool bold : {true, false}) {
        engine::ui::Font& font = engine::ui::Font::Get(bold);
        ASSERT_TRUE(font.loaded());
        for (const std::string& t : texts)
            for (char32_t c : engine::ui::DecodeUtf8(t))
                if (c >= U' ') EXPECT_TRUE(font.HasGlyph(c)) << "U+" << std::hex << uint32_t(c) << " in \"" << t << "\"" << (bold ? " (bold)" : "");
    }
}
