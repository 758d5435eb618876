#pragma once
// The built-in player in the arena: from the current save it plays the tutorial first when the
// install is fresh, then arena matches through the same taps a person makes.
#include <cstdio>
#include <functional>

#include "engine/core/scene.h"
#include "game/autoplay/autoplay.h"

namespace autoplay {

// Plays `matches` arena matches: home, the lobby, the team editor filled from the bar when the
// team is empty, battle, the match, and the result screen's exit (next after a win, give up
// after a loss). Prints one line per match to `out`,
// "match=K result=won|lost rank=R points=P time=S". Stalls when a match does not end within
// 300 s of game time.
Result RunArena(engine::Scene& scene, int matches, std::function<void()> step, std::FILE* out);

}  // namespace autoplay
