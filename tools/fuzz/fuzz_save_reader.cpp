// libFuzzer target for the save-file reader. Beyond not crashing, a stream that decodes must
// encode to a stream that decodes to the same bytes again.
#include <cstdint>
#include <cstdlib>

#include "engine/core/log.h"
#include "game/data/save_game.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    game::DecodeResult r = game::DecodeSaveGame({data, size});
    if (r.consumed > size) std::abort();
    if (!r.save) return 0;
    std::vector<uint8_t> once = game::EncodeSaveGame(*r.save);
    game::DecodeResult again = game::DecodeSaveGame(once);
    if (!again.save || game::EncodeSaveGame(*again.save) != once) std::abort();
    return 0;
}
