#pragma once
// The main line as a report: the built-in player's plays gathered one row per level into
// levels.csv, and a chart of tries and game time per level drawn beside it.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "game/autoplay/autoplay.h"

namespace autoplay {

constexpr int kReportMaxTries = 20;  // a level lost this often in a row ends the report as stuck

// One level of the report: its tries added up, the last try's result and the bar after it.
struct LevelRow {
    int level = 0;
    std::string type;
    int tries = 0;
    std::string result;
    double gameSeconds = 0.0;
    double wallSeconds = 0.0;
    int caught = 0;
    int barSize = 0;
    double barHealth = 0.0;
};

class LevelReport {
public:
    // Tries of the same level in a row make one row; the tutorial is a row of its own.
    void Add(const Attempt& a);
    const std::vector<LevelRow>& Rows() const { return rows_; }
    int Losses() const;

    static const char* Header();
    // Header, then one line per row, comma separated, seconds to 0.1 s.
    static void WriteCsv(std::ostream& out, const std::vector<LevelRow>& rows);

private:
    std::vector<LevelRow> rows_;
    bool open_ = false;  // the last row's level is still being tried
};

// The chart tool: $VELMORA_BALANCE_CHART, else tools/balance-chart beside the content folder.
std::filesystem::path ChartTool();

// Runs `tool CSV PNG` (no shell); true when it drew the chart, else `why` says why not.
bool DrawChart(const std::filesystem::path& tool, const std::filesystem::path& csv, const std::filesystem::path& png,
               std::string& why);

// Plays `levels` levels with `Run` (levels counted, losses tried again, at most kReportMaxTries
// tries of one level), writing dir/levels.csv after every level and dir/balance.png at the end. Messages
// about the report go to `log`.
Result RunReport(engine::Scene& scene, int levels, std::function<void()> step, std::FILE* out,
                 const std::filesystem::path& dir, std::FILE* log);

}  // namespace autoplay
