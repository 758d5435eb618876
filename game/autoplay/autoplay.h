#pragma once
// The built-in player: plays levels of the main line through the same pointer events a person
// makes and reports each one.
#include <cstdio>
#include <functional>

#include "engine/core/scene.h"

namespace autoplay {

struct Result {
    int won = 0;
    int lost = 0;
    bool stalled = false;  // no level ended within 300 s of game time
};

class PlayerBot;

// One move of a player while a level runs: answer a hint, send monsters out to fight, or catch.
void Move(PlayerBot& bot);

// Plays `levels` levels (a loss counts as one and is tried again), printing one line per level
// to `out`: "level=N type=Normal|Boss|SuperBoss result=won|lost time=S".
Result Run(engine::Scene& scene, int levels, std::function<void()> step, std::FILE* out);

}  // namespace autoplay
