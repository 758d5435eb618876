#pragma once
// The steps of an arena match that the screens call: the intro's camera travel, the start of
// the battle after the countdown, and the way back to the lobby with the match's result.

// The avatar travels past the opponent's boss and back (9 s); input is off until it is back.
void ArenaIntro();
// The end of the countdown: the bell, the boss throws the opponent team and the avatar the
// player's team (each by its throw clip's event).
void ArenaStartBattle();

enum class ArenaResult { Won, Lost, None };
// Leaves the match: applies the result to the ranking (none for a retry), clears the arena
// flag, loads the current main-line level again and shows the lobby.
void ArenaExit(ArenaResult result);
