#pragma once
// The record kept in every save file, and its MS-NRBF form.
//
// All five save files hold one SaveGame; each file fills only its own member and leaves the
// others absent (null). The byte layout is the one the platform's binary formatter writes for
// these classes, so files can be checked and repaired with standard tools.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace game {

// One record of the arena top-100 ranking.
struct ArenaData100 {
    int rankArena = 0;
    int avatarArena = 0;
    std::optional<std::string> nameArena;  // may be null in a file
    int monster1Arena = 0;
    int monster2Arena = 0;
    int monster3Arena = 0;
    int monster4Arena = 0;
    int monster5Arena = 0;
    int pointArena = 0;
    bool operator==(const ArenaData100&) const = default;
};

// The platform's growable list of 32-bit integers: a backing array that may be longer than
// the list, the element count and a change counter.
struct IntList {
    std::vector<int32_t> items;  // backing array; only the first `size` entries count
    int32_t size = 0;
    int32_t version = 0;

    std::vector<int32_t> Values() const;
    bool Contains(int32_t v) const;
    // Appends like the platform's list: the backing array grows 0, 4, 8, 16, ... and every
    // append bumps the version.
    void Add(int32_t v);
    static IntList FromValues(std::span<const int32_t> values);
    bool operator==(const IntList&) const = default;
};

struct SaveGame {
    std::optional<std::vector<int32_t>> arrayIDMonster;
    std::optional<std::vector<int32_t>> arrayLvUnlock;
    std::optional<IntList> IDOfCaughtMonster;
    std::optional<std::vector<float>> glovesStatus;
    std::optional<std::vector<bool>> collectionRewardStatus;
    std::optional<std::vector<std::optional<ArenaData100>>> arenaData100s;  // elements may be null
    bool operator==(const SaveGame&) const = default;
};

// The library name written for the game's classes.
extern const char* const kGameAssemblyName;

// Encodes one SaveGame as a complete MS-NRBF stream.
std::vector<uint8_t> EncodeSaveGame(const SaveGame& save);

struct DecodeResult {
    std::optional<SaveGame> save;  // absent when the stream is damaged or not a SaveGame
    std::string error;
    bool wellFormed = false;  // the stream itself parsed (it may still hold no SaveGame)
    size_t consumed = 0;  // bytes the reader got through (where a second attempt starts)
};

// Decodes the stream at the start of `data`. Only SaveGame, ArenaData100 and the list of
// integers are accepted; any other class yields an error. Members are matched by name, so a
// missing member stays absent and an unknown one is ignored.
DecodeResult DecodeSaveGame(std::span<const uint8_t> data);

}  // namespace game
