#pragma once
// What the built-in player weighs before it taps: how strong a species is, which buff card
// serves a level best, and which monster of a full bar to let go for a better catch.
#include <vector>

class GameController;

namespace autoplay {

// Health times damage of the species (ranged ones a third more): what a player learns of a
// monster by watching it fight. 0 for an unknown species.
float Power(GameController& gc, int ID);
// The power of the form the species ends as once evolved (its own when it has no further form).
float FinalPower(GameController& gc, int ID);

// The buff to take of two cards on a level of `kind` (0 normal, 1 boss, 2 super boss): more
// damage first; the extra monster does not come on a super-boss level, so it goes last there.
int PickBuff(int kind, int left, int right);

// The slot (index into `bar`, the IDs of the unlocked slots, -1 when empty) whose monster to free for a
// catch among `offered` species: the weakest, when an offered species ends at least a quarter
// stronger than it; -1 to keep the bar.
int SlotToFree(GameController& gc, const std::vector<int>& bar, const std::vector<int>& offered);

}  // namespace autoplay
