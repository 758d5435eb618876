/*
 * Splits comma-separated text into rows of cells once, then turns single cells into numbers or
 * text on request. The Read functions fetch through Cell, which maps a bad index to an existing
 * row or an empty cell, and substitute a default for a cell they cannot use, so callers get a
 * value and not an error. The weighted draws at the end work on plain lists of rates, apart from
 * the table.
 */
#include "game/data/text_table.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace game {
namespace {

// Carriage return counts as white space because rows split at the line feed only: in a file with
// CRLF line ends the last cell of a row keeps one, and Trim must drop it before parsing.
bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
    return s;
}

// A decimal 32-bit integer with optional sign and surrounding white space.
std::optional<int> ParseInt(std::string_view s) {
    s = Trim(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    // Sixty-four bits let the magnitude reach 2147483648, valid only once a minus sign is applied;
    // the check in the loop stops longer digit runs before v can overflow.
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > int64_t(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return int(v);
}

// A decimal floating-point number: sign, digits with an optional point, optional exponent.
std::optional<float> ParseFloat(std::string_view s) {
    s = Trim(s);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
        if (exp == 0) return std::nullopt;
    }
    // strtof would stop quietly at trailing text, so a cell such as 1.5x is rejected here.
    if (i != s.size()) return std::nullopt;
    // A view need not end in a null character, which strtof requires.
    std::string copy(s);
    return std::strtof(copy.c_str(), nullptr);
}

// "1403" followed by the cell's last character, read as an integer; 14030 if that fails.
int Fallback(std::string_view cell) {
    // The cell must not be empty, or size() - 1 wraps; the readers return before that. Cell x7
    // gives 14037, while 12a gives 14030 because 1403a is no number.
    size_t start = cell.size() - 1;
    while (start > 0 && (uint8_t(cell[start]) & 0xC0) == 0x80) --start;  // last UTF-8 character
    std::string text = "1403";
    text.append(cell.substr(start));
    return ParseInt(text).value_or(14030);
}

}  // namespace

TextTable::TextTable(std::string_view text) {
    std::vector<std::string> row;
    std::string cell;
    for (char ch : text) {
        if (ch == '\n') {
            row.push_back(std::move(cell));
            rows_.push_back(std::move(row));
            cell.clear();
            row.clear();
        } else if (ch == ',') {
            row.push_back(std::move(cell));
            cell.clear();
        } else {
            cell.push_back(ch);
        }
    }
    // Closes the row after the last line feed, so even empty text gives one row with one empty
    // cell.
    row.push_back(std::move(cell));
    rows_.push_back(std::move(row));
}

std::optional<TextTable> TextTable::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return TextTable(ss.str());
}

// The returned view points into the table's own strings, so it must not outlive the table.
std::string_view TextTable::Cell(int r, int c) const {
    int last = RowCount() - 1;
    if (r > last || r < 0) {
        if (!warnedRow_) {
            engine::log::Warn("Text table has no row {}; reading its last row instead", r);
            warnedRow_ = true;
        }
        // Two lines that both end in a line feed make three rows: row 9 becomes 2, then the loop
        // steps back to 1. Asking for row 2 itself skips this and reads the empty cell.
        r = r < 0 ? 0 : last;
        // A trailing line feed leaves an empty last row; the last real row stands in.
        while (r > 0 && rows_[size_t(r)].size() == 1 && rows_[size_t(r)][0].empty()) --r;
    }
    const auto& row = rows_[size_t(r)];
    if (c < 0 || size_t(c) >= row.size()) {
        if (!warnedCell_) {
            engine::log::Warn("Text table row {} has no cell {}; reading it as empty", r, c);
            warnedCell_ = true;
        }
        return {};
    }
    return row[size_t(c)];
}

std::optional<int> ParseCellInt(std::string_view cell) { return ParseInt(cell); }

int ReadInt(const TextTable& t, int r, int c) {
    std::string_view cell = t.Cell(r, c);
    if (cell.empty()) return -1;
    if (auto v = ParseInt(cell)) return *v;
    return Fallback(cell);
}

float ReadFloat(const TextTable& t, int r, int c) {
    std::string_view cell = t.Cell(r, c);
    if (cell.empty()) return -1.0f;
    if (auto v = ParseFloat(cell)) return *v;
    return float(Fallback(cell));
}

std::string ReadString(const TextTable& t, int r, int c) {
    std::string_view cell = t.Cell(r, c);
    if (cell.empty()) return "Waiting For Name";
    return std::string(cell);
}

int PickWeighted(std::span<const int> allRate, int x) {
    // With rates 10, 20, 70 and x = 35, passing 10 leaves 25, passing 20 leaves 5, and 70 covers
    // that, so the result is 2.
    for (size_t i = 0; i < allRate.size(); ++i) {
        if (allRate[i] >= x) return int(i);
        x -= allRate[i];
    }
    return -1;
}

int Random(std::span<const int> allRate, engine::Random& rng) {
    int total = 0;
    for (int r : allRate) total += r;
    return PickWeighted(allRate, rng.Range(0, total));
}

bool RandomByPercent(int percent, engine::Random& rng) { return rng.Range(0, 100) < percent; }

}  // namespace game
