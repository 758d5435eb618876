/*
 * Turns a case name into a SaveGame and a SaveGame into text. BuildCase sets the members a case is
 * about and leaves the others absent, using ArenaCase for the long record list. Canonical then
 * prints absent, empty and filled members differently, and writes floats and names as hex, so that
 * equal text means equal bits.
 */
#pragma once
// The save records the formatter round-trip tests share with SaveFixtures.cs (same cases,
// same canonical text), so both sides can be compared line by line.
#include <cinttypes>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "game/data/save_game.h"

namespace data_test {

// "empty" has no branch in BuildCase and so yields a record with nothing set. A misspelt name does
// the same without an error, so a new entry here needs its own branch.
inline const char* const kSaveCases[] = {"empty", "bar", "collection", "emptylist", "gloves", "rewards", "arena", "full"};

inline std::vector<std::optional<game::ArenaData100>> ArenaCase(int count) {
    // The list covers accents, an apostrophe, a space, an absent name, an empty name and a
    // repeated one. It restarts after eight records, so the three records of "full" do not reach
    // the absent name.
    const std::optional<std::string> names[] = {"Zoé", "D'Arcy", "Ñandú Pérez", "Frost42", std::nullopt, "Łukasz", "", "Zoé"};
    std::vector<std::optional<game::ArenaData100>> a;
    for (int i = 0; i < count; ++i) {
        game::ArenaData100 r;
        r.rankArena = i + 1;
        // The remainder keeps the avatar within 1 to 210: i = 6 gives 222 % 210 + 1 = 13.
        r.avatarArena = (i * 37) % 210 + 1;
        r.nameArena = names[i % 8];
        r.monster1Arena = 201 + i % 10;
        r.monster2Arena = -1;
        // A single record carries the smallest 32-bit value, to test the sign and full width of
        // the field.
        r.monster3Arena = i == 5 ? std::numeric_limits<int32_t>::min() : 150 + i % 50;
        r.monster4Arena = 0;
        r.monster5Arena = -2 - i;
        r.pointArena = 3500 - i * 10;
        a.push_back(r);
    }
    return a;
}

inline game::SaveGame BuildCase(const std::string& name) {
    game::SaveGame s;
    if (name == "bar") {
        s.arrayIDMonster = std::vector<int32_t>{0, 12, -1, 105, 207};
        s.arrayLvUnlock = std::vector<int32_t>{0, 0, 5, 10, 25};
    } else if (name == "collection") {
        s.IDOfCaughtMonster.emplace();
        // The values go through Add, so the backing array, size and version are those of a list
        // that has grown. The values include a negative number and the largest 32-bit one.
        for (int32_t id : {1, 5, 207, -4, std::numeric_limits<int32_t>::max()}) s.IDOfCaughtMonster->Add(id);
    } else if (name == "emptylist") {
        // A list that is present but empty, which must stay distinct from an absent one.
        s.IDOfCaughtMonster.emplace();
    } else if (name == "gloves") {
        // The last three values are awkward ones: negative zero, a very small number and the
        // largest float.
        s.glovesStatus = std::vector<float>{2.1f, 0, 0, 2.5f, 2.5f, 0.3f, 0, 0, 0, 2.5f, -0.0f, 1e-7f,
                                            std::numeric_limits<float>::max()};
    } else if (name == "rewards") {
        s.collectionRewardStatus = std::vector<bool>{true, true, true, false, true, true, true, true, true};
    } else if (name == "arena") {
        s.arenaData100s = ArenaCase(100);
    } else if (name == "full") {
        // Every member is present here, two of them as empty arrays, so presence is tested apart
        // from content.
        s.arrayIDMonster = std::vector<int32_t>{0, 3};
        s.arrayLvUnlock = std::vector<int32_t>{};
        s.IDOfCaughtMonster.emplace();
        s.IDOfCaughtMonster->Add(3);
        s.glovesStatus = std::vector<float>{2.0f};
        s.collectionRewardStatus = std::vector<bool>{};
        s.arenaData100s = ArenaCase(3);
    }
    return s;
}

inline std::string Canonical(const game::SaveGame& s) {
    std::ostringstream o;
    auto ints = [&](const std::vector<int32_t>& v) {
        o << "[";
        for (size_t i = 0; i < v.size(); ++i) o << (i ? "," : "") << v[i];
        o << "]";
    };
    auto intsOpt = [&](const char* name, const std::optional<std::vector<int32_t>>& v) {
        o << name << " ";
        if (v) ints(*v);
        else o << "null";
        o << "\n";
    };
    intsOpt("arrayIDMonster", s.arrayIDMonster);
    intsOpt("arrayLvUnlock", s.arrayLvUnlock);
    if (!s.IDOfCaughtMonster) {
        o << "IDOfCaughtMonster null\n";
    } else {
        o << "IDOfCaughtMonster items=";
        // Prints the whole backing array, including any spare entries past size, so two lists with
        // equal values but different capacity give different text.
        ints(s.IDOfCaughtMonster->items);
        o << " size=" << s.IDOfCaughtMonster->size << " version=" << s.IDOfCaughtMonster->version << "\n";
    }
    if (!s.glovesStatus) {
        o << "glovesStatus null\n";
    } else {
        o << "glovesStatus [";
        for (size_t i = 0; i < s.glovesStatus->size(); ++i) {
            uint32_t bits;
            // Copying the bits avoids decimal rounding and tells the zeros apart: 2.0 prints as
            // 40000000 and -0.0 as 80000000.
            std::memcpy(&bits, &(*s.glovesStatus)[i], 4);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%08" PRIx32, bits);
            o << (i ? "," : "") << buf;
        }
        o << "]\n";
    }
    if (!s.collectionRewardStatus) {
        o << "collectionRewardStatus null\n";
    } else {
        o << "collectionRewardStatus [";
        for (size_t i = 0; i < s.collectionRewardStatus->size(); ++i) o << (i ? "," : "") << ((*s.collectionRewardStatus)[i] ? 1 : 0);
        o << "]\n";
    }
    if (!s.arenaData100s) {
        o << "arenaData100s null\n";
    } else {
        o << "arenaData100s " << s.arenaData100s->size() << "\n";
        for (const auto& r : *s.arenaData100s) {
            if (!r) {
                o << "  null\n";
                continue;
            }
            // An absent name prints as null and a present one as x plus hex, so an empty name is a
            // lone x and "Zoé" is x5a6fc3a9. Hex also keeps spaces in a name from looking like
            // field separators.
            std::string name = "null";
            if (r->nameArena) {
                name = "x";
                // unsigned char keeps each byte to two digits, which is all that buf has room for
                // besides the terminator.
                for (unsigned char c : *r->nameArena) {
                    char buf[4];
                    std::snprintf(buf, sizeof buf, "%02x", c);
                    name += buf;
                }
            }
            o << "  " << r->rankArena << " " << r->avatarArena << " " << name << " " << r->monster1Arena << " "
              << r->monster2Arena << " " << r->monster3Arena << " " << r->monster4Arena << " " << r->monster5Arena << " "
              << r->pointArena << "\n";
        }
    }
    return o.str();
}

}  // namespace data_test
