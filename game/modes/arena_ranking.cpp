#include "game/modes/arena_ranking.h"

#include <algorithm>
#include <array>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/store/preference_store.h"
#include "game/data/data_dir.h"
#include "game/data/static_string.h"
#include "game/data/text_table.h"

namespace game {

namespace {
using SS = StaticString;

int* Slot(ArenaData100& r, int i) {
    std::array<int*, 5> m{&r.monster1Arena, &r.monster2Arena, &r.monster3Arena, &r.monster4Arena, &r.monster5Arena};
    return m[size_t(i)];
}

// A team monster for an empty place, by the rank band of the record.
int DrawMonster(int rank, engine::Random& rng) {
    if (rank >= 31 && rank <= 100) {
        static const int w[] = {30, 60, 10};
        int i = Random(w, rng);
        return i == 0 ? rng.Range(180, 190) : i == 1 ? rng.Range(190, 201) : rng.Range(201, 210);
    }
    if (rank >= 4 && rank <= 30) {
        static const int w[] = {15, 65, 20};
        int i = Random(w, rng);
        return i == 0 ? rng.Range(180, 190) : i == 1 ? rng.Range(190, 201) : rng.Range(201, 210);
    }
    static const int w[] = {40, 60};
    return Random(w, rng) == 0 ? rng.Range(190, 201) : rng.Range(201, 210);
}

}  // namespace

const std::string* ArenaRanking::TeamKey(int slot) {
    static const std::array<const std::string*, 5> keys{&SS::saveArenaMonster0, &SS::saveArenaMonster1, &SS::saveArenaMonster2,
                                                        &SS::saveArenaMonster3, &SS::saveArenaMonster4};
    return keys[size_t(slot)];
}

ArenaRanking::ArenaRanking(GameData& data, engine::PreferenceStore& prefs, engine::Random& rng, GameData::Clock now)
    : data_(data), prefs_(prefs), rng_(rng), now_(std::move(now)) {}

int ArenaRanking::HoursComponent(std::chrono::system_clock::duration elapsed) {
    auto hours = std::chrono::duration_cast<std::chrono::hours>(elapsed).count();  // truncated toward zero
    return int(hours % 24);
}

void ArenaRanking::MendBottomRecord() {
    std::vector<ArenaData100> table = data_.LoadAllDataRank();
    if (table.size() != size_t(kTop) || prefs_.GetInt(SS::saveArenaRank) == kTop) return;
    if (Points(table, kTop) < Points(table, kTop - 1)) return;
    engine::log::Info("The arena's rank {} had {} points, not below rank {}'s {}: it gets a new occupant", kTop,
                      Points(table, kTop), kTop - 1, Points(table, kTop - 1));
    Save(NewOccupant(kTop, table[size_t(kTop) - 1], table));
}

bool ArenaRanking::CheckAndRefreshArenaData() {
    MendBottomRecord();
    auto now = now_();
    auto last = DecodeDateTimeText(prefs_.GetString(SS::saveLastRefreshRank));
    if (!last || *last > now) {
        // An unreadable time, or one ahead of the clock (the clock was set back), starts the
        // hour again from now; otherwise the table would stand still until the clock caught up.
        prefs_.SetString(SS::saveLastRefreshRank, EncodeDateTimeText(now));
        return false;
    }
    if (HoursComponent(now - *last) < 1) return false;
    ArenaRefreshRank();
    prefs_.SetString(SS::saveLastRefreshRank, EncodeDateTimeText(now));
    return true;
}

std::string ArenaRanking::RandomName() {
    return std::string(SS::arenaName[size_t(rng_.Range(0, int(SS::arenaName.size())))]);
}

int ArenaRanking::Points(const std::vector<ArenaData100>& table, int rank) const {
    if (rank < 1 || size_t(rank) > table.size()) return 0;
    return table[size_t(rank) - 1].pointArena;
}

void ArenaRanking::Save(const ArenaData100& r) {
    data_.SaveDataRankArena(r.rankArena, r.avatarArena, r.nameArena.value_or(std::string()), r.monster1Arena, r.monster2Arena,
                            r.monster3Arena, r.monster4Arena, r.monster5Arena, r.pointArena);
}

int ArenaRanking::ArenaRefreshRank() {
    const int player = prefs_.GetInt(SS::saveArenaRank);
    int passes = 0;
    for (;; ++passes) {
        if (passes >= rng_.Range(3, 11)) break;
        int a = rng_.Range(0, 100);
        int rank = a >= 1 && a <= 10 ? rng_.Range(1, 4) : a >= 11 && a <= 40 ? rng_.Range(4, 30) : rng_.Range(30, 101);
        if (rank == player) continue;
        std::vector<ArenaData100> table = data_.LoadAllDataRank();
        if (size_t(rank) > table.size()) continue;
        // The record of element rank - 1 is that rank's, whatever rank it names itself.
        Save(NewOccupant(rank, table[size_t(rank) - 1], table));
    }
    return passes;
}

ArenaData100 ArenaRanking::NewOccupant(int rank, const ArenaData100& replaced, const std::vector<ArenaData100>& table) {
    ArenaData100 r;
    r.rankArena = rank;
    r.avatarArena = rng_.Range(1, 211);
    r.nameArena = RandomName();
    ArenaData100 from = replaced;
    for (int i = 0; i < 5; ++i) {
        int m = *Slot(from, i);
        if (m > 0 && m >= 3 && m <= 208) m += rng_.Range(-2, 3);
        else if (m <= 0) m = DrawMonster(rank, rng_);
        *Slot(r, i) = m;
    }
    // Points strictly between the neighbours, or on the open side of an end within 100 of the
    // replaced record's points. The replaced record may lie far beyond its one neighbour (the
    // player's old copy after a climb from rank 100 or a fall from rank 1): the draw then takes
    // the 100 points next to that neighbour instead, so the table still falls strictly. Only
    // neighbours with no room between them (never the case while the points fall strictly)
    // keep the replaced record's points.
    const int p = replaced.pointArena;
    int lo, hi;  // the draw is uniform in [lo, hi)
    if (rank == kTop) {
        lo = p - 100;
        hi = Points(table, kTop - 1) - 1;
        if (hi <= lo) lo = hi - 100;
    } else if (rank == 1) {
        lo = Points(table, 2) + 1;
        hi = p + 100;
        if (hi <= lo) hi = lo + 100;
    } else {
        lo = Points(table, rank + 1) + 1;
        hi = Points(table, rank - 1);
    }
    r.pointArena = hi > lo ? rng_.Range(lo, hi) : p;
    return r;
}

void ArenaRanking::UpdateArenaPlayerRank(int oldRank, int newRank) {
    if (oldRank == newRank) return;
    if (newRank >= 1 && newRank <= kTop) {
        ArenaData100 me;
        me.rankArena = newRank;
        me.avatarArena = prefs_.GetInt(SS::saveAvatar);
        me.nameArena = prefs_.GetString(SS::saveArenaName);
        for (int i = 0; i < 5; ++i) *Slot(me, i) = prefs_.GetInt(*TeamKey(i));
        me.pointArena = prefs_.GetInt(SS::saveArenaPoint);
        Save(me);
    }
    if (oldRank >= 1 && oldRank <= kTop) {
        std::vector<ArenaData100> table = data_.LoadAllDataRank();
        if (size_t(oldRank) > table.size()) return;
        Save(NewOccupant(oldRank, table[size_t(oldRank) - 1], table));
    }
}

// Moves inside the table overwrite the record the player lands on; none shifts. On equal
// points the player takes that record's place (upward after a win, downward after a loss):
// stopping beside an equal record would leave two equal points in the table.
void ArenaRanking::ApplyWin() {
    int points = prefs_.GetInt(SS::saveArenaPoint) + rng_.Range(5, 11);
    prefs_.SetInt(SS::saveArenaPoint, points);
    int rank = prefs_.GetInt(SS::saveArenaRank);
    if (rank > kTop) {
        int up = prefs_.GetInt(SS::saveUpRankPoint) + rng_.Range(2, 6);
        prefs_.SetInt(SS::saveUpRankPoint, up);
        std::vector<ArenaData100> table = data_.LoadAllDataRank();
        if (points >= Points(table, kTop)) {
            UpdateArenaPlayerRank(rank, kTop);
            rank = kTop;
        } else if (up > 9) {
            prefs_.SetInt(SS::saveUpRankPoint, 0);
            int step = rank > 1500 ? rng_.Range(5, 11) : rank > 1000 ? rng_.Range(3, 7) : rank > 500 ? rng_.Range(2, 5) : rng_.Range(1, 3);
            int next = rank - step;
            if (next <= kTop) {
                UpdateArenaPlayerRank(rank, kTop);
                next = kTop;
            }
            rank = next;
        }
        prefs_.SetInt(SS::saveArenaRank, rank);
    }
    if (rank <= kTop) {
        std::vector<ArenaData100> table = data_.LoadAllDataRank();
        int start = rank;
        while (rank > 1 && Points(table, rank - 1) <= points) --rank;
        prefs_.SetInt(SS::saveArenaRank, rank);
        UpdateArenaPlayerRank(start, rank);
    }
}

void ArenaRanking::ApplyLoss() {
    int points = prefs_.GetInt(SS::saveArenaPoint) - rng_.Range(3, 7);
    prefs_.SetInt(SS::saveArenaPoint, points);
    int rank = prefs_.GetInt(SS::saveArenaRank);
    if (rank > kTop) {
        int up = prefs_.GetInt(SS::saveUpRankPoint) - rng_.Range(2, 6);
        if (up < -9) {
            up = 0;
            rank += rank > 1500 ? rng_.Range(1, 3) : rank > 1000 ? rng_.Range(2, 5) : rank > 500 ? rng_.Range(3, 7) : rng_.Range(5, 11);
            prefs_.SetInt(SS::saveArenaRank, rank);
        }
        prefs_.SetInt(SS::saveUpRankPoint, up);
        return;
    }
    std::vector<ArenaData100> table = data_.LoadAllDataRank();
    if (points < Points(table, kTop)) {
        prefs_.SetInt(SS::saveArenaRank, kTop + 1);
        UpdateArenaPlayerRank(rank, kTop + 1);
        return;
    }
    int start = rank;
    while (rank < kTop && Points(table, rank + 1) >= points) ++rank;
    prefs_.SetInt(SS::saveArenaRank, rank);
    UpdateArenaPlayerRank(start, rank);
}

ArenaRanking::Opponent ArenaRanking::LoadRedMonster(const std::function<int(int)>& evolvedOf) {
    Opponent o;
    const int R = prefs_.GetInt(SS::saveArenaRank);
    if (R <= kTop) {
        int rank = R <= 2 ? 1 + rng_.Range(1, 3) : R >= kTop - 1 ? kTop - rng_.Range(1, 3) : R + rng_.Range(-2, 3);
        rank = std::clamp(rank, 1, kTop);
        std::vector<ArenaData100> table = data_.LoadAllDataRank();
        ArenaData100 rec = size_t(rank) <= table.size() ? table[size_t(rank) - 1] : ArenaData100{};
        for (int i = 0; i < 5; ++i) o.team.push_back(*Slot(rec, i));
        o.name = rec.nameArena.value_or(std::string());
        o.recordRank = rank;
        return o;
    }
    // Bands of the drawn team: where a falls decides an empty place or the range of the ID.
    struct Band {
        int aFrom;       // a is drawn from [aFrom, 100)
        int emptyTo;     // a <= emptyTo leaves the place empty (-1: never)
        int upTo[5];     // a <= upTo[k] takes the k-th range (-1: unused)
        int evolveFrom;  // e >= evolveFrom evolves the pick
    };
    static const Band bands[] = {
        {1, 19, {94, 99, -1, -1, -1}, 90},  // above 1500
        {0, 9, {79, 94, 99, -1, -1}, 80},   // 1001..1500
        {0, 4, {44, 84, 94, 99, -1}, 55},   // 501..1000
        {0, -1, {4, 19, 59, 84, 99}, 30},   // 101..500
    };
    static const int ranges[5][2] = {{0, 15}, {15, 40}, {40, 60}, {60, 80}, {80, 101}};
    const Band& b = R > 1500 ? bands[0] : R > 1000 ? bands[1] : R > 500 ? bands[2] : bands[3];
    for (int place = 0; place < 5; ++place) {
        int a = rng_.Range(b.aFrom, 100);
        int id = 0;
        if (a > b.emptyTo)
            for (int k = 0; k < 5; ++k)
                if (b.upTo[k] >= 0 && a <= b.upTo[k]) {
                    id = rng_.Range(ranges[k][0], ranges[k][1]);
                    break;
                }
        int e = rng_.Range(0, 100);
        if (id > 0 && e >= b.evolveFrom && evolvedOf) {
            int evolved = evolvedOf(id);
            if (evolved > 0) id = evolved;
        }
        o.team.push_back(id);
    }
    o.name = RandomName();
    return o;
}

}  // namespace game
