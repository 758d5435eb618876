#pragma once
// The arena's ranking: the top-100 table of simulated players, its hourly churn, the player's
// moves in and out of it after each match, and the opponent a match is fought against.
//
// The table lives where GameData keeps it (the text table until the first write, then the
// arena save file); the player's own standing lives in the preference keys. Every operation
// reads the table afresh. Points in the table fall strictly from rank 1 to rank 100, and every
// write here keeps them so (see NewOccupant and the moves of ApplyWin and ApplyLoss).
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "game/data/game_data.h"
#include "game/data/save_game.h"

namespace engine {
class PreferenceStore;
class Random;
}  // namespace engine

namespace game {

class ArenaRanking {
public:
    static constexpr int kTop = 100;  // ranks 1..kTop are records; every rank below is a number

    ArenaRanking(GameData& data, engine::PreferenceStore& prefs, engine::Random& rng, GameData::Clock now);

    // The whole hours of `elapsed` modulo 24 (0..23; negative for a span into the past).
    static int HoursComponent(std::chrono::system_clock::duration elapsed);
    // Churns once when the hours component of the time since the last churn is at least 1,
    // and then stores the current time. True when it churned. First mends a bottom record
    // that is not below rank 99's (see MendBottomRecord).
    bool CheckAndRefreshArenaData();
    // Tables saved by earlier versions could keep the player's old copy at rank 100 with points
    // far above rank 99's; such a record (not the player's own) gets a new occupant.
    void MendBottomRecord();
    // One churn: three to ten passes, each putting a new occupant on a random rank other than
    // the player's. Returns the number of passes run.
    int ArenaRefreshRank();
    // The record a new simulated occupant of `rank` gets, drawn from `replaced` (the record
    // stored there now) and the points of its neighbours in `table`.
    ArenaData100 NewOccupant(int rank, const ArenaData100& replaced, const std::vector<ArenaData100>& table);
    // Copies the player into the table at newRank (when in the table) and gives oldRank (when
    // in the table) a new occupant. Nothing when the two are equal.
    void UpdateArenaPlayerRank(int oldRank, int newRank);
    // The result of a finished match: points, the up-rank counter and the rank.
    void ApplyWin();
    void ApplyLoss();

    // The opponent of a match, by the player's rank.
    struct Opponent {
        std::vector<int> team;  // five monster IDs in throw order; 0 or below is an empty place
        std::string name;
        int recordRank = 0;     // the table record the team came from; 0 for a drawn team
    };
    // `evolvedOf(id)` is the ID of the monster's evolved form, 0 or below when it has none.
    Opponent LoadRedMonster(const std::function<int(int)>& evolvedOf);

    // The five team keys of the player, in slot order.
    static const std::string* TeamKey(int slot);

private:
    int Points(const std::vector<ArenaData100>& table, int rank) const;
    void Save(const ArenaData100& r);
    std::string RandomName();

    GameData& data_;
    engine::PreferenceStore& prefs_;
    engine::Random& rng_;
    GameData::Clock now_;
};

}  // namespace game
