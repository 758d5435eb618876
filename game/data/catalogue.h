#pragma once
// The monster catalogue as data: one entry for each species in catalogue order (base forms 1-100,
// their evolutions 101-200, the final forms 201-210 last). The scene builder turns each entry
// into a monster template.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// How a species is built from primitive meshes.
struct SpeciesLook {
    std::string body;       // "round", "tall", "long", "winged" or "spiky"
    std::string primary;    // "#RRGGBB"
    std::string secondary;  // "#RRGGBB"
    int eyes = 2;
    int horns = 0;
    bool tail = false;
};

struct SpeciesData {
    int ID = 0;
    int IDMonsterEvolve = -1;  // -1 for a final form
    std::string monsterName;
    std::vector<int> world;    // 0 grass, 1 fire, 2 water; one or two entries
    float moveSpeed = 0;
    float scaleIndex = 1;
    float scanPlayerZone = 0;
    float attackZone = 0;      // 5 or more for a ranged species
    float dmg = 0;
    float maxHealth = 0;
    bool ranged = false;
    SpeciesLook look;

    bool InWorld(int w) const;
};

struct Catalogue {
    std::vector<SpeciesData> species;
    // The species with this ID, or nullptr.
    const SpeciesData* Find(int id) const;
};

// Parses and checks a catalogue (unique IDs, evolution links to listed species, worlds 0-2).
std::optional<Catalogue> ParseCatalogue(std::string_view json, std::string* error = nullptr);
std::optional<Catalogue> LoadCatalogue(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace game
