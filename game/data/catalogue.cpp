#include "game/data/catalogue.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace game {

bool SpeciesData::InWorld(int w) const { return std::find(world.begin(), world.end(), w) != world.end(); }

const SpeciesData* Catalogue::Find(int id) const {
    for (const auto& s : species)
        if (s.ID == id) return &s;
    return nullptr;
}

std::optional<Catalogue> ParseCatalogue(std::string_view text, std::string* error) {
    auto fail = [&](std::string msg) -> std::optional<Catalogue> {
        if (error) *error = std::move(msg);
        return std::nullopt;
    };
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("species") || !j["species"].is_array())
        return fail("not a catalogue: expected an object with a \"species\" array");
    Catalogue cat;
    std::set<int> ids;
    try {
        for (const auto& e : j["species"]) {
            SpeciesData s;
            s.ID = e.at("ID").get<int>();
            s.IDMonsterEvolve = e.value("IDMonsterEvolve", -1);
            s.monsterName = e.value("monsterName", std::string("Monster"));
            s.world = e.at("world").get<std::vector<int>>();
            s.moveSpeed = e.at("moveSpeed").get<float>();
            s.scaleIndex = e.at("scaleIndex").get<float>();
            s.scanPlayerZone = e.at("scanPlayerZone").get<float>();
            s.attackZone = e.at("attackZone").get<float>();
            s.dmg = e.at("dmg").get<float>();
            s.maxHealth = e.at("maxHealth").get<float>();
            s.ranged = e.value("ranged", s.attackZone >= 5.0f);
            if (e.contains("look")) {
                const auto& l = e["look"];
                s.look.body = l.value("body", std::string("round"));
                s.look.primary = l.value("primary", std::string("#FFFFFF"));
                s.look.secondary = l.value("secondary", std::string("#FFFFFF"));
                s.look.eyes = l.value("eyes", 2);
                s.look.horns = l.value("horns", 0);
                s.look.tail = l.value("tail", false);
            }
            if (!ids.insert(s.ID).second) return fail("duplicate species ID " + std::to_string(s.ID));
            if (s.world.empty() || s.world.size() > 3) return fail("species " + std::to_string(s.ID) + ": bad world list");
            for (int w : s.world)
                if (w < 0 || w > 2) return fail("species " + std::to_string(s.ID) + ": world out of range");
            cat.species.push_back(std::move(s));
        }
    } catch (const nlohmann::json::exception& ex) {
        return fail(std::string("bad species entry: ") + ex.what());
    }
    for (const auto& s : cat.species)
        if (s.IDMonsterEvolve > 0 && !ids.contains(s.IDMonsterEvolve))
            return fail("species " + std::to_string(s.ID) + " evolves into unknown " + std::to_string(s.IDMonsterEvolve));
    return cat;
}

std::optional<Catalogue> LoadCatalogue(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path.string();
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ParseCatalogue(ss.str(), error);
}

}  // namespace game
