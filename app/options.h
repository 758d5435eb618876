#pragma once
#include <cstdint>
#include <string>

struct Options {
    bool help = false;
    bool headless = false;
    long long frames = -1;  // -1: run until quit
    uint64_t seed = 1;
    std::string dataDir;
};

// Parses the command line; false with a message on a bad argument.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
const char* HelpText();
