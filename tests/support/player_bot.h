#pragma once
// The player bot on a test's game fixture.
#include "game/autoplay/player_bot.h"
#include "tests/support/game_fixture.h"

namespace testing_support {

class PlayerBot : public autoplay::PlayerBot {
public:
    explicit PlayerBot(GameFixture& g) : autoplay::PlayerBot(g.scene(), [&g] { g.ts().Step(); }) {}
};

}  // namespace testing_support
