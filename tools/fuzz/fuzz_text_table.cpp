// libFuzzer target for the text-table readers: any text parses, and every read of any cell,
// inside or past the table, answers without crashing.
#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "game/data/text_table.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    game::TextTable t(std::string_view(reinterpret_cast<const char*>(data), size));
    int rows = t.RowCount();
    for (int r = -1; r <= rows + 1 && r < 64; ++r)
        for (int c = -1; c < 16; ++c) {
            (void)game::ReadInt(t, r, c);
            (void)game::ReadFloat(t, r, c);
            (void)game::ReadString(t, r, c);
        }
    return 0;
}
