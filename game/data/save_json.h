#pragma once
// The JSON form of a SaveGame, for inspecting and repairing save files by hand: members in
// order, absent members as null, the list as its values, arena records as objects.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "game/data/save_game.h"

namespace game {

nlohmann::ordered_json SaveGameToJson(const SaveGame& save);
// Strict: unknown members or fields, wrong types and out-of-range integers are errors.
std::optional<SaveGame> SaveGameFromJson(const nlohmann::ordered_json& json, std::string* error = nullptr);

// The JSON text of a save, indented: text that is not UTF-8 shows with replacement characters
// (U+FFFD), and `replaced` says whether any did.
std::string SaveGameToJsonText(const SaveGame& save, bool* replaced = nullptr);

// What `save write` makes of JSON text for a file of kind `file`: the bytes to write, which
// the game's reader accepts as they are (same limits: array lengths, string sizes, file size,
// and what the game writes into that file); none with the reason in `error`.
std::optional<std::vector<uint8_t>> SaveFileFromJsonText(std::string_view text, SaveFile file,
                                                         const SaveBounds& bounds, std::string* error = nullptr);

bool IsUtf8(std::string_view text);

}  // namespace game
