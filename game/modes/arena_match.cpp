// The arena match on the game controller: the ranking it reads and moves, the arena map with
// the opponent's boss, and the win that ends a match.
#include "engine/store/preference_store.h"
#include "game/level/game_controller.h"

game::ArenaRanking& GameController::arena() {
    if (!arena_) {
        game::GameData::Clock now = clock ? clock : game::GameData::Clock([] { return std::chrono::system_clock::now(); });
        if (!prefs) prefs = engine::PreferenceStore::Instance();
        arena_ = std::make_unique<game::ArenaRanking>(data(), *prefs, node()->scene()->random, now);
    }
    return *arena_;
}
