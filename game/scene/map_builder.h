#pragma once
// Map templates from content/maps/*.json. Every map root carries a MapController with its
// spawn points; its ground is tagged "Plane" on the ground layer (walkable), its props stop
// balls and block paths, and maps by the water have a "Sea" trigger volume below the ground.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/template.h"
#include "game/foundation/map_controller.h"

namespace scene {

struct MapEntry {
    std::string file;          // file name, e.g. "meadow.json"
    std::string name;
    std::string kind;          // "normal", "boss", "arena", "evolve", "exchange"
    World world = World::Special;
    float placedScale = 1.f;   // the scale the game places it at (boss and arena maps: 0.5)
    engine::TemplatePtr tpl;
};

struct MapSet {
    std::vector<MapEntry> all;           // every map, in file-name order
    std::vector<engine::TemplatePtr> normal, boss, arena;
    engine::TemplatePtr evolve, exchange;
};

// Reads one map file; a missing or malformed field is a content::ContentError naming it.
MapEntry LoadMap(const std::filesystem::path& file);
// Reads the maps `dir`/maps.txt lists (one file name a line, at most 64), each of which must be
// there; a *.json of `dir` that the list does not name is an error too. Needs at least one
// normal, one evolve and one exchange map.
MapSet LoadMaps(const std::filesystem::path& dir);

}  // namespace scene
