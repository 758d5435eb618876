/*
 * Refuses a level script or an arena table by throwing a ContentError at the first problem found.
 * Both checks start at row 1, confirm a row's cell count before reading its cells, and then pass
 * the cells through one shared number reader that applies the range. Species ids are further put
 * to the caller's `known` function. Nothing is returned or changed, so a normal return means that
 * each rule here held.
 */
#include "game/scene/table_checks.h"

#include "game/scene/content_error.h"

namespace scene {
namespace {

constexpr int kLevelColumns = 15;
constexpr int kLastScriptedRow = 466;  // later levels read their type from this row
constexpr int kArenaColumns = 9;

// Row and column are the table's own indexes, counted from 0, so the header is row 0 in the
// messages.
std::string Field(int r, int c) { return "row " + std::to_string(r) + " column " + std::to_string(c); }

// The cell as an integer in [lo, hi]; `empty` is returned for an empty cell when allowed.
int Number(const game::TextTable& t, const std::string& file, int r, int c, int lo, int hi, const int* empty = nullptr) {
    std::string_view cell = t.Cell(r, c);
    if (cell.empty()) {
        // A null `empty` makes the cell mandatory; otherwise its target is returned without a
        // range check, so it may lie outside lo..hi.
        if (empty) return *empty;
        throw content::ContentError(file, Field(r, c), "is empty");
    }
    auto v = game::ParseCellInt(cell);
    if (!v) throw content::ContentError(file, Field(r, c), "is not a whole number: '" + std::string(cell) + "'");
    if (*v < lo || *v > hi)
        throw content::ContentError(file, Field(r, c), "must lie in " + std::to_string(lo) + ".." + std::to_string(hi) +
                                                           " (is " + std::to_string(*v) + ")");
    return *v;
}

void CellCount(const game::TextTable& t, const std::string& file, int r, int want) {
    int n = t.CellCount(r);
    // A blank line reads as one empty cell, so it gets its own message instead of "has 1 cells".
    if (n == 1 && t.Cell(r, 0).empty()) throw content::ContentError(file, "row " + std::to_string(r), "is empty");
    if (n != want)
        throw content::ContentError(file, "row " + std::to_string(r),
                                    "has " + std::to_string(n) + " cells, needs " + std::to_string(want));
}

}  // namespace

void CheckLevelScript(const game::TextTable& t, const std::string& file, const std::function<bool(int)>& known) {
    // Levels past the last row read the last row, so it may not be the empty row a line feed at
    // the very end makes.
    int rows = t.RowCount();
    bool lineFeedAtEnd = rows >= 2 && t.CellCount(rows - 1) == 1 && t.Cell(rows - 1, 0).empty();
    // A header, two levels and a final line feed give 4 rows, so `last` is 2 and the blank row 3
    // is left for the check at the end.
    int last = lineFeedAtEnd ? rows - 2 : rows - 1;
    if (last < 1) throw content::ContentError(file, "(file)", "holds no level");
    const int none = -1;
    for (int r = 1; r <= last; ++r) {
        CellCount(t, file, r, kLevelColumns);
        int kinds = 0;
        for (int c = 1; c <= 12; ++c) {
            // The full int range lets zero and negative ids through to be skipped below; an empty
            // cell becomes -1 and is skipped too.
            int id = Number(t, file, r, c, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), &none);
            if (id <= 0) continue;
            if (!known(id)) throw content::ContentError(file, Field(r, c), "names no species of the catalogue: " + std::to_string(id));
            ++kinds;
        }
        if (kinds == 0) throw content::ContentError(file, "row " + std::to_string(r), "names no monster kind");
        Number(t, file, r, 13, 0, 12, &none);
        int type = Number(t, file, r, 14, 0, 2);
        // With 200 levels row 200 must be type 0; with 500 levels row 466 must be, while row 500
        // may have another type.
        if ((r == kLastScriptedRow || (r == last && last < kLastScriptedRow)) && type != 0)
            throw content::ContentError(file, Field(r, 14), "must be 0: every later level is a normal level of this row");
    }
    if (lineFeedAtEnd)
        throw content::ContentError(file, "row " + std::to_string(rows - 1), "is empty (the script must not end with a line feed)");
}

void CheckArenaTable(const game::TextTable& t, const std::string& file, const std::function<bool(int)>& known) {
    int rows = t.RowCount();
    if (rows < 2) throw content::ContentError(file, "(file)", "holds no record");
    for (int r = 1; r < rows; ++r) {
        // Tested before the cell count, so that a final line feed is reported as such and not as
        // an empty row.
        if (r == rows - 1 && t.CellCount(r) == 1 && t.Cell(r, 0).empty())
            throw content::ContentError(file, "row " + std::to_string(r), "is empty (the table must not end with a line feed)");
        CellCount(t, file, r, kArenaColumns);
        // Both bounds are the row index, so a gap, a duplicate or a swapped rank is refused.
        Number(t, file, r, 0, r, r);
        Number(t, file, r, 1, 0, 100000);
        // Column 2, the name, is not checked.
        for (int c = 3; c <= 7; ++c) {
            int id = Number(t, file, r, c, 1, std::numeric_limits<int>::max());
            if (!known(id)) throw content::ContentError(file, Field(r, c), "names no species of the catalogue: " + std::to_string(id));
        }
        Number(t, file, r, 8, 0, std::numeric_limits<int>::max());
    }
}

}  // namespace scene
