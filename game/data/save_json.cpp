#include "game/data/save_json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace game {
namespace {

using nlohmann::ordered_json;

// Floats print in their shortest form (2.1, not 2.0999999046325684) and read back exactly.
double ShortFloat(float f) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

ordered_json SaveGameToJsonImpl(const SaveGame& s) {
    ordered_json j = ordered_json::object();
    auto ints = [](const std::optional<std::vector<int32_t>>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); };
    j["arrayIDMonster"] = ints(s.arrayIDMonster);
    j["arrayLvUnlock"] = ints(s.arrayLvUnlock);
    j["IDOfCaughtMonster"] = s.IDOfCaughtMonster ? ordered_json(s.IDOfCaughtMonster->Values()) : ordered_json(nullptr);
    if (s.glovesStatus) {
        ordered_json a = ordered_json::array();
        for (float f : *s.glovesStatus) a.push_back(std::isfinite(f) ? ordered_json(ShortFloat(f)) : ordered_json(nullptr));
        j["glovesStatus"] = a;
    } else {
        j["glovesStatus"] = nullptr;
    }
    if (s.collectionRewardStatus) {
        ordered_json a = ordered_json::array();
        for (bool b : *s.collectionRewardStatus) a.push_back(b);
        j["collectionRewardStatus"] = a;
    } else {
        j["collectionRewardStatus"] = nullptr;
    }
    if (s.arenaData100s) {
        ordered_json a = ordered_json::array();
        for (const auto& r : *s.arenaData100s) {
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

struct Bad {
    std::string message;
};

int32_t Int(const ordered_json& v, const std::string& where) {
    if (!v.is_number_integer()) throw Bad{where + " must be an integer"};
    int64_t x = v.get<int64_t>();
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
    for (size_t i = 0; i < v.size(); ++i) out.push_back(Int(v[i], where + "[" + std::to_string(i) + "]"));
    return out;
}

SaveGame FromJsonImpl(const ordered_json& j) {
    if (!j.is_object()) throw Bad{"the JSON must be an object"};
    static const char* kMembers[] = {"arrayIDMonster", "arrayLvUnlock", "IDOfCaughtMonster", "glovesStatus",
                                     "collectionRewardStatus", "arenaData100s"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* m : kMembers) known = known || it.key() == m;
        if (!known) throw Bad{"unknown member \"" + it.key() + "\""};
    }
    auto member = [&](const char* name) { return j.contains(name) ? j.at(name) : ordered_json(nullptr); };
    SaveGame s;
    s.arrayIDMonster = Ints(member("arrayIDMonster"), "arrayIDMonster");
    s.arrayLvUnlock = Ints(member("arrayLvUnlock"), "arrayLvUnlock");
    if (auto ids = Ints(member("IDOfCaughtMonster"), "IDOfCaughtMonster")) s.IDOfCaughtMonster = IntList::FromValues(*ids);
    if (auto g = member("glovesStatus"); !g.is_null()) {
        if (!g.is_array()) throw Bad{"glovesStatus must be an array of numbers or null"};
        s.glovesStatus.emplace();
        for (size_t i = 0; i < g.size(); ++i) {
            if (!g[i].is_number()) throw Bad{"glovesStatus[" + std::to_string(i) + "] must be a number"};
            s.glovesStatus->push_back(float(g[i].get<double>()));
        }
    }
    if (auto c = member("collectionRewardStatus"); !c.is_null()) {
        if (!c.is_array()) throw Bad{"collectionRewardStatus must be an array of booleans or null"};
        s.collectionRewardStatus.emplace();
        for (size_t i = 0; i < c.size(); ++i) {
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
                s.arenaData100s->emplace_back();
                continue;
            }
            if (!r.is_object()) throw Bad{where + " must be an object or null"};
            for (auto it = r.begin(); it != r.end(); ++it) {
                bool known = false;
                for (const char* f : kFields) known = known || it.key() == f;
                if (!known) throw Bad{where + " has an unknown field \"" + it.key() + "\""};
            }
            for (const char* f : kFields)
                if (!r.contains(f)) throw Bad{where + " lacks the field \"" + std::string(f) + "\""};
            ArenaData100 d;
            d.rankArena = Int(r["rankArena"], where + ".rankArena");
            d.avatarArena = Int(r["avatarArena"], where + ".avatarArena");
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

std::optional<SaveGame> SaveGameFromJson(const ordered_json& json, std::string* error) {
    try {
        return FromJsonImpl(json);
    } catch (const Bad& bad) {
        if (error) *error = bad.message;
        return std::nullopt;
    }
}

}  // namespace game
