#pragma once
// The record kept in every save file, and its MS-NRBF form.
//
// All five save files hold one SaveGame; each file fills only its own member and leaves the
// others absent (null). The byte layout is the one the platform's binary formatter writes for
// these classes, so files can be checked and repaired with standard tools.
#include <cstddef>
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
// integers are accepted; any other class yields an error. Members are matched by name, so the
// order may differ, but a member name the game does not know is an error (one damaged byte in
// a name must not pass as a missing member). A member of SaveGame that a record lacks stays
// absent: files from versions without some member still load, and each file's own member is
// checked by CheckSave. The list needs "_items" and "_size" ("_version" may be missing);
// ArenaData100 needs all nine of its members.
DecodeResult DecodeSaveGame(std::span<const uint8_t> data);

// Which of the five files a path names (by its file name); Other for any other name.
enum class SaveFile { Other, MonsterView, MonsterCollection, Gloves, CollectionReward, ArenaRank };
SaveFile SaveFileOf(const std::string& path);

// The most the game itself ever writes into each member. The defaults are the reader's
// format limits; the game narrows them from its content at start-up.
struct SaveBounds {
    size_t barSlots = 1u << 16;           // entries of arrayIDMonster and arrayLvUnlock
    size_t species = 1u << 16;            // monsters in IDOfCaughtMonster
    size_t gloves = 1u << 16;             // entries of glovesStatus
    size_t collectionRewards = 1u << 16;  // entries of collectionRewardStatus
    size_t arenaRecords = 1u << 16;       // entries of arenaData100s
};

// Why `save` cannot be the content of `file` (its own member missing, or more than the game
// writes there); empty when it can. Members the game can do without: in the monster-bar file
// "arrayLvUnlock" (the slots keep their configured unlock levels), and in every file the
// members of the other four files.
std::string CheckSave(const SaveGame& save, SaveFile file, const SaveBounds& bounds);

}  // namespace game
