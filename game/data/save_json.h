#pragma once
// The JSON form of a SaveGame, for inspecting and repairing save files by hand: members in
// order, absent members as null, the list as its values, arena records as objects.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/data/save_game.h"

namespace game {

nlohmann::ordered_json SaveGameToJson(const SaveGame& save);
// Strict: unknown members or fields, wrong types and out-of-range integers are errors.
std::optional<SaveGame> SaveGameFromJson(const nlohmann::ordered_json& json, std::string* error = nullptr);

}  // namespace game
