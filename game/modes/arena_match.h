#pragma once
// The steps of an arena match that the screens call: the intro's camera travel, the start of
// the battle after the countdown, and the way back to the lobby with the match's result.

// The avatar travels past the opponent's boss and back (9 s); input is off until it is back.
void ArenaIntro();
// The end of the countdown: the bell, the boss throws the opponent team and the avatar the
// player's team (each by its throw clip's event).
void ArenaStartBattle();

enum class ArenaResult { Won, Lost, None };
// What leaving a match did to the player's standing (before and after the result applied).
struct ArenaOutcome {
    ArenaResult result = ArenaResult::None;
    int rankBefore = 0, rankAfter = 0;
    int pointsBefore = 0, pointsAfter = 0;
};
// Leaves the match: applies the result to the ranking (none for a retry), keeps the outcome
// for the lobby, clears the arena flag, loads the current main-line level again and shows the
// lobby.
void ArenaExit(ArenaResult result);
