#pragma once
// The preference file of the data folder, and the binary date-time text form
// used for stored times.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace game {

// The preference database inside the data folder (engine::ResolveDataDir finds the folder).
std::filesystem::path PreferencePath(const std::filesystem::path& dataDir);

// A local date-time as a signed 64-bit number: bits 0-61 the UTC ticks (100 ns since
// 0001-01-01), bit 63 set to mark local time. Stored as its decimal text.
int64_t EncodeDateTimeBinary(std::chrono::system_clock::time_point t);
std::string EncodeDateTimeText(std::chrono::system_clock::time_point t);
// Reads the number back (local, UTC or unmarked forms); none if the text is not a number.
std::optional<std::chrono::system_clock::time_point> DecodeDateTimeText(const std::string& text);
std::chrono::system_clock::time_point DecodeDateTimeBinary(int64_t value);

// The local day of the month (1..31) of a point in time.
int LocalDayOfMonth(std::chrono::system_clock::time_point t);

}  // namespace game
