#pragma once
#include <cstdint>
#include <string>

struct Options {
    bool help = false;
    bool version = false;    // --version: the version and the content's digest
    bool headless = false;
    long long frames = -1;  // -1: run until quit
    uint64_t seed = 1;
    std::string dataDir;
    int windowWidth = 450;   // --window WxH
    int windowHeight = 800;
    std::string screenshot;  // --screenshot FILE
    std::string gallery;     // --gallery DIR
    bool demo = false;
    bool debug = false;      // --debug: show the debug tools ("+ALL", the shop's level jump)
    int autoplay = 0;        // --autoplay N: the built-in player plays N levels       // --demo: the engine's demo scene instead of the game
    std::string report;      // --report DIR: with --autoplay, levels.csv and balance.png into DIR
    std::string record;      // --record FILE: write the session into FILE
    std::string replay;      // --replay FILE: play a recorded session back
    int autoplayArena = 0;   // --autoplay-arena N: the built-in player plays N arena matches
    double at = -1.0;        // --at SECONDS (game time of the screenshot)
    std::string remoteConfig;  // --remote-config URL
    bool crashForTest = false; // --crash-for-test (hidden): crash at once, to see a crash report made
    bool clockSet = false;     // --clock ISO8601: the game's clock starts there
    int64_t clock = 0;         // seconds since the Unix epoch
};

// Where the game's clock starts in a headless run without --clock: 2026-01-01 12:00:00 UTC
// (noon, so the same date in nearly every time zone). A headless run is thus the same run
// whenever it is made.
constexpr int64_t kHeadlessClock = 1767268800;

// Reads "YYYY-MM-DDTHH:MM[:SS]" with "Z" or an offset "+HH:MM" / "-HH:MM", or without either
// for the local time; false when it is not such a time.
bool ParseClock(const std::string& text, int64_t& unixSeconds);

// Parses the command line; false with a message on a bad argument.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
const char* HelpText();
