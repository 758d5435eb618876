/*
 * Turns a SaveGame into the bytes of an nrbf object graph and back, and checks a record against
 * limits the caller gives. Encoding numbers the objects through GraphBuilder and takes the class
 * layouts from three shared descriptions. Decoding reads the graph first, then Decoder walks it
 * from the root and stops at the first name, type or size that does not fit. DecodeSaveGame does
 * not call CheckSave, so the limits apply only where a caller asks for them.
 */
#include "game/data/save_game.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>

#include "engine/nrbf/nrbf.h"

namespace game {

namespace nrbf = engine::nrbf;
using nrbf::PrimitiveType;
using nrbf::TypeInfo;

// Written as the library of both game classes. Decoder matches the class names alone.
const char* const kGameAssemblyName = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

namespace {

// Byte 0x0A gives \x0a. The parameter is unsigned so that bytes from 0x80 up cannot give a
// negative index into the digits.
std::string HexByte(unsigned char ch) {
    const char* digits = "0123456789abcdef";
    return std::string("\\x") + digits[ch >> 4] + digits[ch & 15];
}

const char* const kIntListClass =
    "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";
// Any core library's list of Int32 (the version and library name differ between runtimes).
const char* const kIntListPrefix = "System.Collections.Generic.List`1[[System.Int32,";

// ArenaClass declares the members in this order and EncodeSaveGame lists the values in it, so a
// change here must be made there too.
const char* const kArenaMembers[9] = {"rankArena",     "avatarArena",   "nameArena",
                                      "monster1Arena", "monster2Arena", "monster3Arena",
                                      "monster4Arena", "monster5Arena", "pointArena"};

// The order must match both the types in SaveGameClass and the sequence of pushes in
// EncodeSaveGame.
const char* const kSaveGameMembers[6] = {"arrayIDMonster", "arrayLvUnlock",          "IDOfCaughtMonster",
                                         "glovesStatus",   "collectionRewardStatus", "arenaData100s"};
const char* const kListMembers[3] = {"_items", "_size", "_version"};

// A name as it may be shown in a log line: bytes outside printable ASCII as \xNN.
std::string Printable(const std::string& s) {
    std::string out;
    // Only the first 64 bytes are shown, which keeps a damaged name from flooding the log. Quotes
    // and backslashes are escaped too, since the name is printed between quotes.
    for (unsigned char ch : s.substr(0, 64)) {
        if (ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\') out += char(ch);
        else out += HexByte(ch);
    }
    return out;
}

// Built on the first call and shared by every graph after that. The types pair up with the names
// by position.
std::shared_ptr<const nrbf::ClassInfo> SaveGameClass() {
    static auto info = std::make_shared<const nrbf::ClassInfo>(nrbf::ClassInfo{
        "SaveGame",
        kGameAssemblyName,
        {kSaveGameMembers, kSaveGameMembers + 6},
        {TypeInfo::PrimArray(PrimitiveType::Int32), TypeInfo::PrimArray(PrimitiveType::Int32),
         TypeInfo::SystemClass(kIntListClass), TypeInfo::PrimArray(PrimitiveType::Single),
         TypeInfo::PrimArray(PrimitiveType::Boolean), TypeInfo::Class("ArenaData100[]", kGameAssemblyName)}});
    return info;
}

std::shared_ptr<const nrbf::ClassInfo> ArenaClass() {
    static auto info = [] {
        nrbf::ClassInfo c{"ArenaData100", kGameAssemblyName, {}, {}};
        for (const char* m : kArenaMembers) {
            c.memberNames.push_back(m);
            // The name is the one text member; the other eight are Int32.
            c.memberTypes.push_back(std::string_view(m) == "nameArena" ? TypeInfo::Str()
                                                                        : TypeInfo::Prim(PrimitiveType::Int32));
        }
        return std::make_shared<const nrbf::ClassInfo>(std::move(c));
    }();
    return info;
}

std::shared_ptr<const nrbf::ClassInfo> IntListClass() {
    static auto info = std::make_shared<const nrbf::ClassInfo>(nrbf::ClassInfo{
        kIntListClass,
        "",
        {"_items", "_size", "_version"},
        {TypeInfo::PrimArray(PrimitiveType::Int32), TypeInfo::Prim(PrimitiveType::Int32),
         TypeInfo::Prim(PrimitiveType::Int32)}});
    return info;
}

// Collects the objects of a graph and gives each a number, which references to it then use. Values
// that are absent become null and get no object.
class GraphBuilder {
public:
    nrbf::Graph g;
    int32_t next = 1;
    // Maps a text to the object that already holds it, so that equal names share one.
    std::map<std::string, int32_t> strings;

    int32_t Add(nrbf::Object o) {
        int32_t id = next++;
        g.objects.emplace(id, std::move(o));
        return id;
    }
    template <class T>
    nrbf::Value PrimArray(const std::optional<std::vector<T>>& v, PrimitiveType p) {
        // An absent vector becomes null, while an empty one becomes an array of no items, so the
        // two stay distinct in the file.
        if (!v) return nrbf::Value::Null();
        nrbf::ArrayObject a;
        a.element = TypeInfo::Prim(p);
        // Elements are copied by value because vector<bool> yields proxies rather than real
        // references.
        for (T x : *v) {
            if constexpr (std::is_same_v<T, float>) a.items.push_back(nrbf::Value::Single(x));
            else if constexpr (std::is_same_v<T, bool>) a.items.push_back(nrbf::Value::Bool(x));
            else a.items.push_back(nrbf::Value::Int32(x));
        }
        return nrbf::Value::Ref(Add(std::move(a)));
    }
    nrbf::Value Str(const std::optional<std::string>& s) {
        if (!s) return nrbf::Value::Null();
        auto it = strings.find(*s);
        if (it != strings.end()) return nrbf::Value::Ref(it->second);
        int32_t id = Add(nrbf::StringObject{*s});
        strings.emplace(*s, id);
        return nrbf::Value::Ref(id);
    }
};

// --- decoding -------------------------------------------------------------------------------

struct Decoder {
    // Held by reference, so the graph must live as long as the decoder.
    const nrbf::Graph& g;
    std::string error;

    bool Fail(std::string msg) {
        // The first message is kept, as it lies closest to the cause.
        if (error.empty()) error = std::move(msg);
        return false;
    }

    template <class T>
    bool PrimArray(const nrbf::Value& v, PrimitiveType p, std::optional<std::vector<T>>& out, const char* what) {
        if (v.IsNull()) return true;
        const nrbf::ArrayObject* a = g.Array(v);
        if (!a) return Fail(std::string(what) + ": not an array");
        // Filled apart from the output, so an array that fails halfway leaves nothing behind.
        std::vector<T> r;
        r.reserve(a->items.size());
        for (const nrbf::Value& x : a->items) {
            if (!x.Is(p)) return Fail(std::string(what) + ": wrong element type");
            if constexpr (std::is_same_v<T, float>) r.push_back(x.AsSingle());
            else if constexpr (std::is_same_v<T, bool>) r.push_back(x.AsBool());
            else r.push_back(x.AsInt32());
        }
        out = std::move(r);
        return true;
    }

    // Every member name of `c` is one of `known` and appears once; each of `needed` is there.
    template <size_t N>
    bool Members(const nrbf::ClassObject& c, const char* cls, const char* const (&known)[N],
                 std::initializer_list<const char*> needed) {
        const auto& names = c.info->memberNames;
        // Each name is compared with those before it. That is quadratic, but a name not in `known`
        // or a repeat ends the loop, so it never goes far past N names.
        for (size_t i = 0; i < names.size(); ++i) {
            bool ok = false;
            for (const char* k : known) ok = ok || names[i] == k;
            if (!ok) return Fail(std::string(cls) + ": unknown member \"" + Printable(names[i]) + "\"");
            for (size_t j = 0; j < i; ++j)
                if (names[j] == names[i]) return Fail(std::string(cls) + ": member \"" + Printable(names[i]) + "\" twice");
        }
        for (const char* n : needed)
            if (c.MemberIndex(n) < 0) return Fail(std::string(cls) + ": member \"" + n + "\" is missing");
        return true;
    }

    bool Int(const nrbf::ClassObject& c, const char* name, int32_t& out) {
        const nrbf::Value* v = c.Member(name);
        if (!v) return true;  // a member the record may lack keeps its default
        if (!v->Is(PrimitiveType::Int32)) return Fail(std::string(name) + ": not an Int32");
        out = v->AsInt32();
        return true;
    }

    // Rebuilds the list with its spare room and its version, so that encoding it again gives the
    // same fields. A missing _version keeps the default.
    bool List(const nrbf::Value& v, std::optional<IntList>& out) {
        if (v.IsNull()) return true;
        const nrbf::ClassObject* c = g.Class(v);
        if (!c || !c->info->name.starts_with(kIntListPrefix)) return Fail("IDOfCaughtMonster: not a list of Int32");
        if (!Members(*c, "IDOfCaughtMonster", kListMembers, {"_items", "_size"})) return false;
        IntList list;
        std::optional<std::vector<int32_t>> items;
        // A null _items passes and leaves the list empty, after which only a _size of 0 is
        // accepted.
        if (const nrbf::Value* iv = c->Member("_items"); iv && !PrimArray(*iv, PrimitiveType::Int32, items, "_items"))
            return false;
        if (!Int(*c, "_size", list.size) || !Int(*c, "_version", list.version)) return false;
        if (items) list.items = std::move(*items);
        // The negative test must come before the cast. A _size of 5 over 4 items is refused.
        if (list.size < 0 || size_t(list.size) > list.items.size()) return Fail("IDOfCaughtMonster: bad _size");
        // The game only ever appends, so the spare room past _size is always zero: anything
        // there means _size itself was damaged.
        for (size_t i = size_t(list.size); i < list.items.size(); ++i)
            if (list.items[i] != 0) return Fail("IDOfCaughtMonster: entries past _size");
        out = std::move(list);
        return true;
    }

    bool Arena(const nrbf::Value& v, std::optional<std::vector<std::optional<ArenaData100>>>& out) {
        if (v.IsNull()) return true;
        const nrbf::ArrayObject* a = g.Array(v);
        if (!a) return Fail("arenaData100s: not an array");
        std::vector<std::optional<ArenaData100>> r;
        r.reserve(a->items.size());
        for (const nrbf::Value& x : a->items) {
            // Empty places are kept, because a record's position stands for its rank.
            if (x.IsNull()) {
                r.emplace_back();
                continue;
            }
            const nrbf::ClassObject* c = g.Class(x);
            if (!c || c->info->name != "ArenaData100") return Fail("arenaData100s: element is not an ArenaData100");
            // All nine members are required here, unlike in SaveGame, where each file fills only
            // some.
            if (!Members(*c, "ArenaData100", kArenaMembers,
                         {kArenaMembers[0], kArenaMembers[1], kArenaMembers[2], kArenaMembers[3], kArenaMembers[4],
                          kArenaMembers[5], kArenaMembers[6], kArenaMembers[7], kArenaMembers[8]}))
                return false;
            ArenaData100 d;
            if (!Int(*c, "rankArena", d.rankArena) || !Int(*c, "avatarArena", d.avatarArena) ||
                !Int(*c, "monster1Arena", d.monster1Arena) || !Int(*c, "monster2Arena", d.monster2Arena) ||
                !Int(*c, "monster3Arena", d.monster3Arena) || !Int(*c, "monster4Arena", d.monster4Arena) ||
                !Int(*c, "monster5Arena", d.monster5Arena) || !Int(*c, "pointArena", d.pointArena))
                return false;
            // A null name is allowed and leaves the field at its default.
            if (const nrbf::Value* n = c->Member("nameArena"); n && !n->IsNull()) {
                const nrbf::StringObject* s = g.String(*n);
                if (!s) return Fail("nameArena: not a string");
                d.nameArena = s->text;
            }
            r.push_back(std::move(d));
        }
        out = std::move(r);
        return true;
    }

    bool Save(SaveGame& s) {
        const nrbf::Object* root = g.Find(g.root);
        const nrbf::ClassObject* c = root ? std::get_if<nrbf::ClassObject>(root) : nullptr;
        if (!c || c->info->name != "SaveGame") return Fail("the root object is not a SaveGame");
        // No member is required: one that is missing reads as null below and stays unset.
        // CheckSave decides which one a given file must have.
        if (!Members(*c, "SaveGame", kSaveGameMembers, {})) return false;
        auto member = [&](const char* n) { const nrbf::Value* v = c->Member(n); return v ? *v : nrbf::Value::Null(); };
        // The chain stops at the first failure with the earlier members already filled in, so the
        // record may be used only when this returns true.
        return PrimArray(member("arrayIDMonster"), PrimitiveType::Int32, s.arrayIDMonster, "arrayIDMonster") &&
               PrimArray(member("arrayLvUnlock"), PrimitiveType::Int32, s.arrayLvUnlock, "arrayLvUnlock") &&
               List(member("IDOfCaughtMonster"), s.IDOfCaughtMonster) &&
               PrimArray(member("glovesStatus"), PrimitiveType::Single, s.glovesStatus, "glovesStatus") &&
               PrimArray(member("collectionRewardStatus"), PrimitiveType::Boolean, s.collectionRewardStatus,
                         "collectionRewardStatus") &&
               Arena(member("arenaData100s"), s.arenaData100s);
    }
};

}  // namespace

std::vector<int32_t> IntList::Values() const {
    // Clamped at both ends: a size of -1 gives no values, and a size of 9 over 4 items gives 4.
    size_t n = std::clamp<size_t>(size_t(std::max(size, 0)), 0, items.size());
    return {items.begin(), items.begin() + ptrdiff_t(n)};
}

bool IntList::Contains(int32_t v) const {
    // Searches the values rather than items, whose spare zeros would make 0 seem present.
    auto vals = Values();
    return std::find(vals.begin(), vals.end(), v) != vals.end();
}

// Appends as a growing array: room for 4 at first, then 8, 16 and so on. The fifth value finds 4
// of 4 places taken and doubles them.
void IntList::Add(int32_t v) {
    size = std::clamp<int32_t>(size, 0, int32_t(items.size()));
    // The new room must be zero, because Decoder::List refuses a list with anything else past its
    // size.
    if (size_t(size) == items.size()) items.resize(items.empty() ? 4 : items.size() * 2, 0);
    items[size_t(size++)] = v;
    ++version;
}

IntList IntList::FromValues(std::span<const int32_t> values) {
    IntList l;
    // Going through Add gives the same spare room and version as catching the values one at a
    // time.
    for (int32_t v : values) l.Add(v);
    return l;
}

std::vector<uint8_t> EncodeSaveGame(const SaveGame& save) {
    GraphBuilder b;
    // The root takes number 1 before its children are numbered, but is stored last, when the
    // references to them are known.
    int32_t root = b.next++;
    b.g.root = root;
    nrbf::ClassObject sg{SaveGameClass(), {}};
    sg.members.push_back(b.PrimArray(save.arrayIDMonster, PrimitiveType::Int32));
    sg.members.push_back(b.PrimArray(save.arrayLvUnlock, PrimitiveType::Int32));
    if (save.IDOfCaughtMonster) {
        const IntList& l = *save.IDOfCaughtMonster;
        nrbf::ClassObject lc{IntListClass(), {}};
        // The whole backing array is written, spare room included; _size tells how much of it
        // counts.
        lc.members.push_back(b.PrimArray(std::optional(l.items), PrimitiveType::Int32));
        lc.members.push_back(nrbf::Value::Int32(l.size));
        lc.members.push_back(nrbf::Value::Int32(l.version));
        sg.members.push_back(nrbf::Value::Ref(b.Add(std::move(lc))));
    } else {
        sg.members.push_back(nrbf::Value::Null());
    }
    sg.members.push_back(b.PrimArray(save.glovesStatus, PrimitiveType::Single));
    sg.members.push_back(b.PrimArray(save.collectionRewardStatus, PrimitiveType::Boolean));
    if (save.arenaData100s) {
        nrbf::ArrayObject arr;
        arr.element = TypeInfo::Class("ArenaData100", kGameAssemblyName);
        for (const auto& rec : *save.arenaData100s) {
            // An empty record is written as null, so the records after it keep their ranks.
            if (!rec) {
                arr.items.push_back(nrbf::Value::Null());
                continue;
            }
            nrbf::ClassObject c{ArenaClass(), {}};
            // Braced lists are evaluated from left to right, so a new name gets its number here,
            // before the record itself is added below.
            c.members = {nrbf::Value::Int32(rec->rankArena),     nrbf::Value::Int32(rec->avatarArena),
                         b.Str(rec->nameArena),                  nrbf::Value::Int32(rec->monster1Arena),
                         nrbf::Value::Int32(rec->monster2Arena), nrbf::Value::Int32(rec->monster3Arena),
                         nrbf::Value::Int32(rec->monster4Arena), nrbf::Value::Int32(rec->monster5Arena),
                         nrbf::Value::Int32(rec->pointArena)};
            arr.items.push_back(nrbf::Value::Ref(b.Add(std::move(c))));
        }
        sg.members.push_back(nrbf::Value::Ref(b.Add(std::move(arr))));
    } else {
        sg.members.push_back(nrbf::Value::Null());
    }
    b.g.objects.emplace(root, std::move(sg));
    return nrbf::Write(b.g);
}

// Works in two stages that the result tells apart. Bytes that are no graph leave wellFormed false;
// a graph that does not hold a valid SaveGame sets it but returns no save. The error is filled in
// both cases.
DecodeResult DecodeSaveGame(std::span<const uint8_t> data) {
    DecodeResult r;
    nrbf::ReadResult rr = nrbf::Read(data);
    // Set before the failure test, so the caller learns how far reading came even when it failed.
    r.consumed = rr.consumed;
    if (!rr.graph) {
        r.error = rr.error;
        return r;
    }
    r.wellFormed = true;
    Decoder d{*rr.graph, {}};
    SaveGame s;
    if (d.Save(s)) r.save = std::move(s);
    else r.error = d.error;
    return r;
}

// Only the file name counts, not its folder, and the match is exact, including upper and lower
// case.
SaveFile SaveFileOf(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name == "saveMonsterView.velmora") return SaveFile::MonsterView;
    if (name == "saveMonsterCollection.velmora") return SaveFile::MonsterCollection;
    if (name == "saveGloves.velmora") return SaveFile::Gloves;
    if (name == "saveCollectionReward.velmora") return SaveFile::CollectionReward;
    if (name == "saveArenaTop100Rank.velmora") return SaveFile::ArenaRank;
    return SaveFile::Other;
}

// Returns the first problem found, or an empty text when the record passes. The file kind decides
// which member must be present; the limits then apply to every member that is there, whatever the
// kind.
std::string CheckSave(const SaveGame& s, SaveFile file, const SaveBounds& b) {
    auto over = [](const char* member, size_t n, size_t most) {
        return std::string(member) + " holds " + std::to_string(n) + " entries, more than the game writes (" +
               std::to_string(most) + ")";
    };
    auto need = [](const char* member) { return std::string("member ") + member + " is missing"; };
    if (file == SaveFile::MonsterView && !s.arrayIDMonster) return need("arrayIDMonster");
    if (file == SaveFile::MonsterCollection && !s.IDOfCaughtMonster) return need("IDOfCaughtMonster");
    if (file == SaveFile::Gloves && !s.glovesStatus) return need("glovesStatus");
    if (file == SaveFile::CollectionReward && !s.collectionRewardStatus) return need("collectionRewardStatus");
    if (file == SaveFile::ArenaRank && !s.arenaData100s) return need("arenaData100s");
    if (s.arrayIDMonster && s.arrayIDMonster->size() > b.barSlots)
        return over("arrayIDMonster", s.arrayIDMonster->size(), b.barSlots);
    if (s.arrayLvUnlock && s.arrayLvUnlock->size() > b.barSlots)
        return over("arrayLvUnlock", s.arrayLvUnlock->size(), b.barSlots);
    if (s.IDOfCaughtMonster) {
        // The list's backing array grows by doubling, so it may be up to twice as long.
        if (size_t(s.IDOfCaughtMonster->size) > b.species)
            return over("IDOfCaughtMonster", size_t(s.IDOfCaughtMonster->size), b.species);
        // The 4 covers the first allocation: with 1 species twice the count is only 2, yet the
        // first Add already makes room for 4. For 210 species the limit is 424, and doubling
        // reaches 256.
        if (s.IDOfCaughtMonster->items.size() > 2 * b.species + 4)
            return over("IDOfCaughtMonster._items", s.IDOfCaughtMonster->items.size(), 2 * b.species + 4);
    }
    if (s.glovesStatus) {
        if (s.glovesStatus->size() > b.gloves) return over("glovesStatus", s.glovesStatus->size(), b.gloves);
        // The isfinite test is needed for NaN, which is not below 0 and would pass the second test
        // alone.
        for (float f : *s.glovesStatus)
            if (!std::isfinite(f) || f < 0.f) return "glovesStatus holds " + std::to_string(f) + ", which the game never writes";
    }
    if (s.collectionRewardStatus && s.collectionRewardStatus->size() > b.collectionRewards)
        return over("collectionRewardStatus", s.collectionRewardStatus->size(), b.collectionRewards);
    if (s.arenaData100s && s.arenaData100s->size() > b.arenaRecords)
        return over("arenaData100s", s.arenaData100s->size(), b.arenaRecords);
    return {};
}

}  // namespace game
