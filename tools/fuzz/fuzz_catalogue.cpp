// libFuzzer target for the catalogue loader: malformed JSON or fields are refused with a
// reason, never a crash.
#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "game/data/catalogue.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto c = game::ParseCatalogue(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (c)
        for (auto& s : c->species) (void)c->Find(s.IDMonsterEvolve);
    return 0;
}
