#pragma once
// The steps of the first play's tutorial level and the hint that says what to do at each:
// aim, hold to catch, throw the caught monster, call a hurt monster back. A hint shows only on
// its own screen while its step is due, and goes when the step is done or its screen goes.
class MonsterInfo;
enum class Popup;
enum class ScreenX;

namespace tutorial {

// The tutorial level is on the map during the first play (not a side mode, not the main line
// after a lost tutorial).
bool Runs();
// The screen a hint belongs to: home for the first one, the HUD for the others; None for any
// other popup.
ScreenX ScreenOf(Popup p);
bool IsHint(Popup p);
// Shows a hint of the HUD while the tutorial runs and the HUD is up; returns whether it shows.
bool ShowHint(Popup p);
// A catch during the tutorial: the hint to throw the caught monster at the one still there.
// False when nothing is left to teach (no wild monster left, or the monster already thrown).
bool AfterCatch();
// A slot was chosen from the hurt-monster hint: what to do with what the hand holds now.
void AfterChoose();
// A player's monster was hurt: once per tutorial the fight waits and the arrow shows its slot.
void PlayerMonsterHurt(MonsterInfo* hurt);

}  // namespace tutorial
