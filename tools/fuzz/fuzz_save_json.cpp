// libFuzzer target for what `velmora save write` makes of its JSON input. Beyond not crashing,
// bytes it accepts must be a file the game reads back, to the same bytes once rewritten.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.h"
#include "game/data/save_game.h"
#include "game/data/save_json.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    game::SaveBounds bounds;
    bounds.barSlots = 256;
    bounds.species = 210;
    bounds.gloves = 12;
    bounds.collectionRewards = 9;
    bounds.arenaRecords = 100;
    for (game::SaveFile file : {game::SaveFile::Other, game::SaveFile::MonsterView, game::SaveFile::ArenaRank}) {
        auto bytes = game::SaveFileFromJsonText(text, file, file == game::SaveFile::Other ? game::SaveBounds{} : bounds);
        if (!bytes) continue;
        game::DecodeResult r = game::DecodeSaveGame(*bytes);
        if (!r.save || !game::CheckSave(*r.save, file, file == game::SaveFile::Other ? game::SaveBounds{} : bounds).empty())
            std::abort();
        if (game::EncodeSaveGame(*r.save) != *bytes) std::abort();
        (void)game::SaveGameToJsonText(*r.save);
    }
    return 0;
}
