// libFuzzer target for the level script check: any text is either refused with a ContentError
// or is a script every level of which the game can play, read through the same cell readers the
// level flow uses (kinds from the level's own row, evolved count and type from row 466 on for
// the levels past it): a known species to spawn, an evolved count of at most a wave, type 0 to 2.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.h"
#include "game/data/text_table.h"
#include "game/scene/content_error.h"
#include "game/scene/table_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::SetConsoleEnabled(false);
    return 0;
}

static bool Known(int id) { return id >= 1 && id <= 400; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    game::TextTable t(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        scene::CheckLevelScript(t, "level_script.csv", Known);
    } catch (const content::ContentError&) {
        return 0;  // refused with a reason
    }
    int rows = t.RowCount();
    for (int level = 1; level <= rows + 3 && level < 600; ++level) {
        int typeRow = level <= 465 ? level : 466;
        int type = game::ReadInt(t, typeRow, 14);
        int evolved = game::ReadInt(t, typeRow, 13);
        int kinds = 0;
        for (int c = 1; c <= 12; ++c) {
            int id = game::ReadInt(t, level, c);
            if (id > 0 && !Known(id)) std::abort();
            kinds += id > 0;
        }
        if (kinds == 0 || type < 0 || type > 2 || evolved < -1 || evolved > 12) std::abort();
    }
    return 0;
}
