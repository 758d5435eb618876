#pragma once
// Start-up checks of the two text tables: a row the game could not play or read is refused with
// a ContentError naming the file, the row and the column.
#include <functional>
#include <string>

#include "game/data/text_table.h"

namespace scene {

// The level script: row 0 is a header; every further row (none empty, so the text does not end
// with a line feed: the levels past the last row read it) holds
// 15 cells: a free first cell, monster kinds 1 to 12 (empty, 0 or less to skip, else a species
// `known` accepts; at least one), the evolved count 13 (empty or 0..12) and the level type 14
// (0, 1 or 2). Row 466, from which every later level takes its type, is a normal level.
void CheckLevelScript(const game::TextTable& t, const std::string& file, const std::function<bool(int)>& known);

// The arena top-100 table: a header and one record per rank (1, 2, ... in order, no empty last
// row), 9 cells each: rank, avatar, name, five species `known` accepts, points (0 or more).
void CheckArenaTable(const game::TextTable& t, const std::string& file, const std::function<bool(int)>& known);

}  // namespace scene
