#pragma once
// Comma-separated text tables (the level script, the arena top-100 table) and their readers.
//
// Rows are split at every line feed only (a carriage return stays in the last cell), cells
// at every comma; empty rows and cells are kept. Rows are split once and cached.
// A row index past the last row reads the last row (the level script is finite, the level
// number is not); a cell index past the end of its row reads as an empty cell. Both log one
// warning per table.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Random;
}

namespace game {

class TextTable {
public:
    TextTable() = default;
    explicit TextTable(std::string_view text);
    static std::optional<TextTable> Load(const std::filesystem::path& path);

    // Number of rows, counting the empty row a trailing line feed makes.
    int RowCount() const { return int(rows_.size()); }
    // The cell at (r, c) under the rules above.
    std::string_view Cell(int r, int c) const;
    // Number of cells of row r (0 past the last row).
    int CellCount(int r) const { return r >= 0 && r < RowCount() ? int(rows_[size_t(r)].size()) : 0; }

private:
    std::vector<std::vector<std::string>> rows_;
    mutable bool warnedRow_ = false;
    mutable bool warnedCell_ = false;
};

// The integer in a cell: -1 for an empty cell; the number when the cell is a decimal 32-bit
// integer (sign and surrounding white space allowed); else "1403" followed by the cell's last
// character read as a number, or 14030 when that is no number either.
int ReadInt(const TextTable& t, int r, int c);
// The cell as a decimal 32-bit integer (sign and surrounding white space allowed), or nothing.
std::optional<int> ParseCellInt(std::string_view cell);
// As ReadInt with a decimal floating-point number; the same integer fallback.
float ReadFloat(const TextTable& t, int r, int c);
// The cell unchanged, or "Waiting For Name" for an empty cell.
std::string ReadString(const TextTable& t, int r, int c);

// Weighted index: the first i with rate[i] >= x for a draw x in [0, total), subtracting each
// passed rate from x; -1 when no index matches (an empty list).
int PickWeighted(std::span<const int> allRate, int x);
int Random(std::span<const int> allRate, engine::Random& rng);
// True with a chance of `percent` in 100 (a draw in [0, 100) below `percent`).
bool RandomByPercent(int percent, engine::Random& rng);

}  // namespace game
