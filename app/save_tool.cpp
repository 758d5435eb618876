#include "app/save_tool.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "game/data/save_json.h"
#include "game/data/save_system.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: velmora save dump FILE | velmora save write JSON FILE\n");
    return 2;
}

bool ReadText(const std::string& source, std::string& text) {
    std::ostringstream ss;
    if (source == "-") {
        ss << std::cin.rdbuf();
    } else {
        std::ifstream in(source, std::ios::binary);
        if (!in) return false;
        ss << in.rdbuf();
    }
    text = ss.str();
    return true;
}

}  // namespace

int RunSaveTool(int argc, char** argv) {
    if (argc < 1) return Usage();
    std::string cmd = argv[0];
    if (cmd == "dump" && argc == 2) {
        std::string error;
        auto save = game::SaveSystem::Inspect(argv[1], &error);
        if (!save) {
            std::fprintf(stderr, "velmora save dump: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        std::cout << game::SaveGameToJson(*save).dump(2) << "\n";
        return 0;
    }
    if (cmd == "write" && argc == 3) {
        std::string text;
        if (!ReadText(argv[1], text)) {
            std::fprintf(stderr, "velmora save write: cannot read %s\n", argv[1]);
            return 1;
        }
        auto json = nlohmann::ordered_json::parse(text, nullptr, false);
        if (json.is_discarded()) {
            std::fprintf(stderr, "velmora save write: %s is not valid JSON\n", argv[1]);
            return 1;
        }
        std::string error;
        auto save = game::SaveGameFromJson(json, &error);
        if (!save) {
            std::fprintf(stderr, "velmora save write: %s\n", error.c_str());
            return 1;
        }
        if (!game::SaveSystem::SaveData(*save, argv[2])) {
            std::fprintf(stderr, "velmora save write: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    return Usage();
}
