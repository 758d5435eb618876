/*
 * Turns catalogue text into a checked list of species, or into one error message. ParseCatalogue
 * reads the entries one by one through IntAt and FloatAt, which throw BadNumber on a bad field,
 * and it catches that along with the JSON library's own exceptions, so neither kind reaches the
 * caller. Evolution links are checked last, once all the IDs are known. LoadCatalogue only reads
 * the file and hands its text on.
 */
#include "game/data/catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace game {

bool SpeciesData::InWorld(int w) const { return std::find(world.begin(), world.end(), w) != world.end(); }

// Scans the list from the front. The pointer leads into the species vector, so it must not be kept
// once that vector changes or the catalogue is gone.
const SpeciesData* Catalogue::Find(int id) const {
    for (const auto& s : species)
        if (s.ID == id) return &s;
    return nullptr;
}

namespace {

// Thrown by the field readers and caught in ParseCatalogue, which puts the key into its message.
struct BadNumber {
    std::string key;
};

// A whole number that fits an int, or a finite decimal of sane size: anything else (1e300 as an
// ID, a string, a boolean) is refused rather than converted.
int IntAt(const nlohmann::json& e, const char* key, std::optional<int> fallback = std::nullopt) {
    if (!e.contains(key)) {
        if (fallback) return *fallback;
        throw BadNumber{key};
    }
    const auto& v = e.at(key);
    if (!v.is_number_integer()) throw BadNumber{key};
    const auto i = v.get<int64_t>();
    // Large unsigned values are compared unsigned: 18446744073709551615 would turn into -1 as an
    // int64_t and pass the signed test.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                               : (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()))
        throw BadNumber{key};
    return int(i);
}

float FloatAt(const nlohmann::json& e, const char* key) {
    if (!e.contains(key) || !e.at(key).is_number()) throw BadNumber{key};
    const double d = e.at(key).get<double>();
    if (!std::isfinite(d) || std::abs(d) > 1e6) throw BadNumber{key};
    return float(d);
}

}  // namespace

std::optional<Catalogue> ParseCatalogue(std::string_view text, std::string* error) {
    auto fail = [&](std::string msg) -> std::optional<Catalogue> {
        if (error) *error = std::move(msg);
        return std::nullopt;
    };
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value for the next test.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("species") || !j["species"].is_array())
        return fail("not a catalogue: expected an object with a \"species\" array");
    Catalogue cat;
    std::set<int> ids;
    try {
        for (const auto& e : j["species"]) {
            SpeciesData s;
            s.ID = IntAt(e, "ID");
            s.IDMonsterEvolve = IntAt(e, "IDMonsterEvolve", -1);
            s.monsterName = e.value("monsterName", std::string("Monster"));
            if (!e.contains("world") || !e["world"].is_array()) throw BadNumber{"world"};
            // Each element is wrapped in a small object because IntAt looks its value up by key; a
            // bad element is therefore reported as "w".
            for (const auto& w : e["world"]) s.world.push_back(IntAt(nlohmann::json{{"w", w}}, "w"));
            s.moveSpeed = FloatAt(e, "moveSpeed");
            s.scaleIndex = FloatAt(e, "scaleIndex");
            s.scanPlayerZone = FloatAt(e, "scanPlayerZone");
            s.attackZone = FloatAt(e, "attackZone");
            s.dmg = FloatAt(e, "dmg");
            s.maxHealth = FloatAt(e, "maxHealth");
            // Without an explicit flag the attack zone decides: 5.0 makes the species ranged, 4.9
            // does not.
            s.ranged = e.value("ranged", s.attackZone >= 5.0f);
            if (e.contains("look")) {
                // A look that is not an object, or a field of the wrong type, makes value() throw
                // the library's exception, caught below.
                const auto& l = e["look"];
                s.look.body = l.value("body", std::string("round"));
                s.look.primary = l.value("primary", std::string("#FFFFFF"));
                s.look.secondary = l.value("secondary", std::string("#FFFFFF"));
                s.look.eyes = IntAt(l, "eyes", 2);
                s.look.horns = IntAt(l, "horns", 0);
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
    } catch (const BadNumber& bad) {
        return fail("bad species entry: \"" + bad.key + "\" must be a number in range");
    }
    // This waits until the whole list is read, because a base form may link to an evolution listed
    // after it. Links of 0 or less mean no evolution and are skipped.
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
