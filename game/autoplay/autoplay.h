#pragma once
// The built-in player: plays levels of the main line through the same pointer events a person
// makes and reports each one.
#include <cstdio>
#include <functional>
#include <string>

#include "engine/core/scene.h"

namespace autoplay {

struct Result {
    int won = 0;
    int lost = 0;
    bool stalled = false;  // no level ended within 300 s of game time
    bool stuck = false;    // one level lost `maxTries` times in a row
    bool unwritten = false;  // a report asked for could not be written
};

// One play of a level from PLAY (or try again) to its win or loss.
struct Attempt {
    int level = 0;
    std::string type;      // "Tutorial", "Normal", "Boss" or "SuperBoss"
    std::string result;    // "won", "lost", or "stalled" (no end within 300 s of game time)
    double gameSeconds = 0.0;
    double wallSeconds = 0.0;  // measured only; nothing the player does depends on it
    int caught = 0;        // monsters that joined the bar during the attempt
    int barSize = 0;       // monsters on the bar once it ended
    double barHealth = 0.0;  // the sum of their species' health
};

struct RunOptions {
    // Count levels (a loss is tried again and does not count) instead of plays.
    bool countLevels = false;
    // With countLevels: stop as stuck once one level is lost this many times in a row (0: never).
    int maxTries = 0;
    // A level that has not ended after this much game time stalls the run (its state is
    // printed to stderr), so a run always ends.
    float stallSeconds = 300.f;
    std::function<void(const Attempt&)> onAttempt;
};

class PlayerBot;

// One move of a player while a level runs: answer a hint, send monsters out to fight, or catch.
// Returns the number of monsters it caught.
int Move(PlayerBot& bot);

// Plays `levels` levels (a loss counts as one and is tried again), printing one line per level
// to `out`: "level=N type=Tutorial|Normal|Boss|SuperBoss result=won|lost time=S". The tutorial
// is played at the saved level and a first win there does not raise it, so its line and the
// next share a level number.
Result Run(engine::Scene& scene, int levels, std::function<void()> step, std::FILE* out, const RunOptions& options = {});

}  // namespace autoplay
