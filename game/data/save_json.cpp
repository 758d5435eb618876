/*
 * Converts save records to JSON and back, and turns hand-edited JSON into the bytes of a save
 * file. Going out, a missing member becomes null and values keep their order. Coming in,
 * FromJsonImpl and its helpers stop at the first problem by throwing Bad, which SaveGameFromJson
 * turns into an empty result and a message. SaveFileFromJsonText chains that with a depth check,
 * the parser, CheckSave, the encoder and a trial decode, so a text must pass all of them before
 * bytes come out.
 */
#include "game/data/save_json.h"

#include "game/data/save_system.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace game {
namespace {

using nlohmann::ordered_json;

// Floats print in their shortest form (2.1, not 2.0999999046325684) and read back exactly.
double ShortFloat(float f) {
    // std::to_chars on a float gives the fewest digits that still identify that float. Reading
    // those digits as a double yields a number the JSON writer prints the same way, whereas
    // widening the float directly would expose its rounding error. The std::string supplies the
    // terminator strtod needs.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

ordered_json SaveGameToJsonImpl(const SaveGame& s) {
    ordered_json j = ordered_json::object();
    // Absent and empty stay distinct: no vector gives null, a vector without entries gives [].
    auto ints = [](const std::optional<std::vector<int32_t>>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); };
    j["arrayIDMonster"] = ints(s.arrayIDMonster);
    j["arrayLvUnlock"] = ints(s.arrayLvUnlock);
    // Only the counted values go out; the spare capacity of the backing array and the change
    // counter are not shown.
    j["IDOfCaughtMonster"] = s.IDOfCaughtMonster ? ordered_json(s.IDOfCaughtMonster->Values()) : ordered_json(nullptr);
    if (s.glovesStatus) {
        ordered_json a = ordered_json::array();
        // JSON has no infinity or NaN, so such a status shows as null. FromJsonImpl refuses null
        // inside this array, so the entry needs a number before the text can be turned back into a
        // save.
        for (float f : *s.glovesStatus) a.push_back(std::isfinite(f) ? ordered_json(ShortFloat(f)) : ordered_json(nullptr));
        j["glovesStatus"] = a;
    } else {
        j["glovesStatus"] = nullptr;
    }
    if (s.collectionRewardStatus) {
        ordered_json a = ordered_json::array();
        // std::vector<bool> hands out proxy objects, so each one is copied into a plain bool
        // before it becomes a JSON value.
        for (bool b : *s.collectionRewardStatus) a.push_back(b);
        j["collectionRewardStatus"] = a;
    } else {
        j["collectionRewardStatus"] = nullptr;
    }
    if (s.arenaData100s) {
        ordered_json a = ordered_json::array();
        for (const auto& r : *s.arenaData100s) {
            // A null record keeps its place in the array, so the records after it keep their
            // index.
            if (!r) {
                a.push_back(nullptr);
                continue;
            }
            ordered_json o = ordered_json::object();
            o["rankArena"] = r->rankArena;
            o["avatarArena"] = r->avatarArena;
            o["nameArena"] = r->nameArena ? ordered_json(*r->nameArena) : ordered_json(nullptr);
            o["monster1Arena"] = r->monster1Arena;
            o["monster2Arena"] = r->monster2Arena;
            o["monster3Arena"] = r->monster3Arena;
            o["monster4Arena"] = r->monster4Arena;
            o["monster5Arena"] = r->monster5Arena;
            o["pointArena"] = r->pointArena;
            a.push_back(o);
        }
        j["arenaData100s"] = a;
    } else {
        j["arenaData100s"] = nullptr;
    }
    return j;
}

// Carries the message of the first problem from any depth of the conversion up to
// SaveGameFromJson, the one place that catches it.
struct Bad {
    std::string message;
};

int32_t Int(const ordered_json& v, const std::string& where) {
    // A number written with a fraction or exponent is not an integer here, so 5.0 is refused just
    // like "5".
    if (!v.is_number_integer()) throw Bad{where + " must be an integer"};
    int64_t x = v.get<int64_t>();
    // Large unsigned values are tested before the signed check, because the conversion to int64_t
    // can wrap them: 18446744073709551615 would become -1 and pass the range test below.
    if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max()))
        throw Bad{where + " is out of the 32-bit range"};
    if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
        throw Bad{where + " is out of the 32-bit range"};
    return int32_t(x);
}

std::optional<std::vector<int32_t>> Ints(const ordered_json& v, const std::string& where) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_array()) throw Bad{where + " must be an array of integers or null"};
    std::vector<int32_t> out;
    // The index goes into the message, so a bad fourth entry is reported as arrayIDMonster[3].
    for (size_t i = 0; i < v.size(); ++i) out.push_back(Int(v[i], where + "[" + std::to_string(i) + "]"));
    return out;
}

SaveGame FromJsonImpl(const ordered_json& j) {
    if (!j.is_object()) throw Bad{"the JSON must be an object"};
    static const char* kMembers[] = {"arrayIDMonster", "arrayLvUnlock", "IDOfCaughtMonster", "glovesStatus",
                                     "collectionRewardStatus", "arenaData100s"};
    // A misspelled member is refused here; otherwise it would be dropped and its data would
    // silently count as absent.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* m : kMembers) known = known || it.key() == m;
        if (!known) throw Bad{"unknown member \"" + it.key() + "\""};
    }
    // A member left out of the text reads as null, so both spellings leave the field absent in the
    // save.
    auto member = [&](const char* name) { return j.contains(name) ? j.at(name) : ordered_json(nullptr); };
    SaveGame s;
    s.arrayIDMonster = Ints(member("arrayIDMonster"), "arrayIDMonster");
    s.arrayLvUnlock = Ints(member("arrayLvUnlock"), "arrayLvUnlock");
    // The list is rebuilt from its values, because the JSON form carries neither capacity nor
    // change counter.
    if (auto ids = Ints(member("IDOfCaughtMonster"), "IDOfCaughtMonster")) s.IDOfCaughtMonster = IntList::FromValues(*ids);
    if (auto g = member("glovesStatus"); !g.is_null()) {
        if (!g.is_array()) throw Bad{"glovesStatus must be an array of numbers or null"};
        // Created before the loop so that [] becomes a present, empty array rather than an absent
        // one. The two arrays below do the same.
        s.glovesStatus.emplace();
        for (size_t i = 0; i < g.size(); ++i) {
            // Whole numbers are fine here, so 1 and 0.5 both pass; the value is then narrowed to
            // float.
            if (!g[i].is_number()) throw Bad{"glovesStatus[" + std::to_string(i) + "] must be a number"};
            s.glovesStatus->push_back(float(g[i].get<double>()));
        }
    }
    if (auto c = member("collectionRewardStatus"); !c.is_null()) {
        if (!c.is_array()) throw Bad{"collectionRewardStatus must be an array of booleans or null"};
        s.collectionRewardStatus.emplace();
        for (size_t i = 0; i < c.size(); ++i) {
            // Strictly true or false: 0 and 1 are refused.
            if (!c[i].is_boolean()) throw Bad{"collectionRewardStatus[" + std::to_string(i) + "] must be true or false"};
            s.collectionRewardStatus->push_back(c[i].get<bool>());
        }
    }
    if (auto a = member("arenaData100s"); !a.is_null()) {
        if (!a.is_array()) throw Bad{"arenaData100s must be an array or null"};
        s.arenaData100s.emplace();
        static const char* kFields[] = {"rankArena",     "avatarArena",   "nameArena",     "monster1Arena", "monster2Arena",
                                        "monster3Arena", "monster4Arena", "monster5Arena", "pointArena"};
        for (size_t i = 0; i < a.size(); ++i) {
            std::string where = "arenaData100s[" + std::to_string(i) + "]";
            const ordered_json& r = a[i];
            if (r.is_null()) {
                // Adds an empty optional, the counterpart of the null that SaveGameToJsonImpl
                // writes for a missing record.
                s.arenaData100s->emplace_back();
                continue;
            }
            if (!r.is_object()) throw Bad{where + " must be an object or null"};
            for (auto it = r.begin(); it != r.end(); ++it) {
                bool known = false;
                for (const char* f : kFields) known = known || it.key() == f;
                if (!known) throw Bad{where + " has an unknown field \"" + it.key() + "\""};
            }
            // All nine fields must be present before the reads below, since operator[] on a const
            // JSON object has no defined result for a missing key. Unlike members of the save, a
            // record's fields have no default.
            for (const char* f : kFields)
                if (!r.contains(f)) throw Bad{where + " lacks the field \"" + std::string(f) + "\""};
            ArenaData100 d;
            d.rankArena = Int(r["rankArena"], where + ".rankArena");
            d.avatarArena = Int(r["avatarArena"], where + ".avatarArena");
            // The name is the one field that may be null, and null stays different from an empty
            // string.
            if (!r["nameArena"].is_null()) {
                if (!r["nameArena"].is_string()) throw Bad{where + ".nameArena must be a string or null"};
                d.nameArena = r["nameArena"].get<std::string>();
            }
            d.monster1Arena = Int(r["monster1Arena"], where + ".monster1Arena");
            d.monster2Arena = Int(r["monster2Arena"], where + ".monster2Arena");
            d.monster3Arena = Int(r["monster3Arena"], where + ".monster3Arena");
            d.monster4Arena = Int(r["monster4Arena"], where + ".monster4Arena");
            d.monster5Arena = Int(r["monster5Arena"], where + ".monster5Arena");
            d.pointArena = Int(r["pointArena"], where + ".pointArena");
            s.arenaData100s->push_back(std::move(d));
        }
    }
    return s;
}

}  // namespace

ordered_json SaveGameToJson(const SaveGame& save) { return SaveGameToJsonImpl(save); }

// Walks the text one code point at a time: the lead byte tells the length, the following bytes add
// six bits each, and the finished value is checked against its allowed range. Empty text passes.
bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // n is the number of bytes that must follow, and cp starts with the payload bits of the
        // lead byte. For C3 A9, n is 1 and cp is 3, then 3 << 6 | 0x29 gives 0xE9. A continuation
        // byte in lead position matches none of the patterns and fails.
        if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07;
        else return false;
        // The rest of the text, lead byte included, must be longer than n, or the loop below would
        // read past the end. E2 82 at the end has n = 2 with 2 bytes left and is refused.
        if (text.size() - i <= n) return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // kMin is indexed by n, the smallest value that needs that many extra bytes. C0 80 decodes
        // to 0, below 0x80, so it is refused.
        if (cp < kMin[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        i += n + 1;
    }
    return true;
}

std::string SaveGameToJsonText(const SaveGame& save, bool* replaced) {
    bool bad = false;
    // Arena names are the only free text in a save, so they alone decide the flag. They are
    // checked here because the dump replaces bad bytes without reporting it.
    if (save.arenaData100s)
        for (const auto& r : *save.arenaData100s)
            if (r && r->nameArena && !IsUtf8(*r->nameArena)) bad = true;
    if (replaced) *replaced = bad;
    // Indents by two spaces and leaves non-ASCII characters unescaped. The replace handler matters
    // because the default one throws on text that is not UTF-8.
    return SaveGameToJsonImpl(save).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// A save's JSON is an object of arrays of records: three levels. Deeper text is refused before
// it is parsed, so nothing walks it recursively.
constexpr int kMaxJsonDepth = 16;

// Counts open brackets without parsing, in constant memory. Mismatched brackets are left to the
// parser, which stops at the first of them.
bool NestedWithin(std::string_view text, int most) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string and brackets inside
            // strings are not counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 16, the sixteenth open bracket passes and the seventeenth is
            // refused.
            if (++depth > most) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

// The first step that fails decides the message, and `error` is left alone on success. Nothing is
// written to disk here; the caller gets the bytes.
std::optional<std::vector<uint8_t>> SaveFileFromJsonText(std::string_view text, SaveFile file,
                                                         const SaveBounds& bounds, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::vector<uint8_t>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!NestedWithin(text, kMaxJsonDepth))
        return fail("nested deeper than any save's JSON (" + std::to_string(kMaxJsonDepth) + " levels)");
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    auto json = ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) return fail("not valid JSON");
    std::string why;
    auto save = SaveGameFromJson(json, &why);
    if (!save) return fail(why);
    // CheckSave answers with the reason, so an empty string means the save fits this kind of file.
    why = CheckSave(*save, file, bounds);
    if (!why.empty()) return fail(why);
    std::vector<uint8_t> bytes = EncodeSaveGame(*save);
    if (bytes.size() > SaveSystem::kMaxFileBytes)
        return fail("the file would be " + std::to_string(bytes.size()) + " bytes, more than the game reads (" +
                    std::to_string(SaveSystem::kMaxFileBytes) + ")");
    // The game's reader has the last word: whatever it would refuse is not written.
    DecodeResult back = DecodeSaveGame(bytes);
    if (!back.save) return fail("the game would not read it back: " + back.error);
    return bytes;
}

// On success `error` keeps whatever it held, so callers should test the returned optional, not the
// text.
std::optional<SaveGame> SaveGameFromJson(const ordered_json& json, std::string* error) {
    try {
        return FromJsonImpl(json);
    } catch (const Bad& bad) {
        if (error) *error = bad.message;
        return std::nullopt;
    }
}

}  // namespace game
