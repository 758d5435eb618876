/*
 * Converts between system time points and a 64-bit tick count with two flag bits at the top, and
 * its decimal text. Encoding marks the value as local, while decoding also takes UTC and unmarked
 * values.
 */
#include "game/data/data_dir.h"

#include <charconv>
#include <ctime>

namespace game {
namespace {

using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01 in ticks since year 1
constexpr uint64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFFull;
constexpr uint64_t kLocalFlag = 0x8000'0000'0000'0000ull;
constexpr uint64_t kUtcFlag = 0x4000'0000'0000'0000ull;

}  // namespace

std::filesystem::path PreferencePath(const std::filesystem::path& dataDir) { return dataDir / "preferences.sqlite"; }

// One second after the Unix epoch gives 621355968010000000 ticks. The local flag is the sign bit,
// so the returned number, and its text, is negative.
int64_t EncodeDateTimeBinary(std::chrono::system_clock::time_point t) {
    int64_t ticks = kUnixEpochTicks + std::chrono::duration_cast<Ticks>(t.time_since_epoch()).count();
    return int64_t((uint64_t(ticks) & kTicksMask) | kLocalFlag);
}

std::string EncodeDateTimeText(std::chrono::system_clock::time_point t) {
    return std::to_string(EncodeDateTimeBinary(t));
}

std::chrono::system_clock::time_point DecodeDateTimeBinary(int64_t value) {
    uint64_t bits = uint64_t(value);
    int64_t ticks = int64_t(bits & kTicksMask);
    auto utc = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(Ticks(ticks - kUnixEpochTicks)));
    // Both flagged forms hold UTC ticks, so no zone shift is needed.
    if ((bits & kLocalFlag) || (bits & kUtcFlag)) return utc;
    // Unmarked: the ticks are a local wall-clock time.
    std::time_t wall = std::chrono::system_clock::to_time_t(utc);
    std::tm tm{};
    // gmtime_r splits the ticks into calendar fields unshifted, and mktime then reads those fields
    // as local time; -1 lets it work out daylight saving itself.
    gmtime_r(&wall, &tm);
    tm.tm_isdst = -1;
    std::time_t local = std::mktime(&tm);
    // Adds back the fraction of a second that time_t cannot hold.
    return std::chrono::system_clock::from_time_t(local) + (utc - std::chrono::system_clock::from_time_t(wall));
}

std::optional<std::chrono::system_clock::time_point> DecodeDateTimeText(const std::string& text) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must fill the whole text: "12x" is refused, as is a value too big for 64 bits.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return DecodeDateTimeBinary(v);
}

int LocalDayOfMonth(std::chrono::system_clock::time_point t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm.tm_mday;
}

}  // namespace game
