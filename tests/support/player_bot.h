#pragma once
// The player bot on a test's game fixture.
#include "game/autoplay/player_bot.h"
#include "game/level/game_controller.h"
#include "game/ui/s_home.h"
#include "game/ui/s_ingame.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"

namespace testing_support {

class PlayerBot : public autoplay::PlayerBot {
public:
    explicit PlayerBot(GameFixture& g) : autoplay::PlayerBot(g.scene(), [&g] { g.ts().Step(); }) {}

    // PLAY from home, then "No, thanks" once the buff cards have slid in; false when no card
    // offer came.
    bool PlayDecliningBuffs() {
        Tap(UIManager::ins->home()->btnPlay->node());
        if (!StepUntil([] { return GameController::ins->isChoosingBuff; }, 3.f)) return false;
        StepSeconds(0.5f);
        Tap(UIManager::ins->ingame()->btnNo);
        return true;
    }
};

}  // namespace testing_support
