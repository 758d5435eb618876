/*
 * Plays levels with the built-in player and keeps a running table of how each went, then hands
 * that table to an external chart program. RunReport passes Run a callback; each attempt goes
 * through LevelReport::Add into the rows, and the whole CSV is rewritten from them straight away.
 * When Run returns, ChartTool picks the program and DrawChart runs it as a child process on the
 * finished CSV. A chart that fails is only logged, while a table that can't be written marks the
 * result as unwritten.
 */
#include "game/autoplay/report.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <system_error>

#include "engine/core/paths.h"

extern char** environ;

namespace autoplay {

namespace fs = std::filesystem;

void LevelReport::Add(const Attempt& a) {
    // A row stays open only while its last result is "lost". Level 4 lost, lost, won gives one row
    // with 3 tries and the result "won"; another attempt at level 4 after that starts a new row.
    if (!open_ || rows_.empty() || rows_.back().level != a.level || rows_.back().type != a.type) {
        rows_.push_back({});
        rows_.back().level = a.level;
        rows_.back().type = a.type;
    }
    LevelRow& row = rows_.back();
    ++row.tries;
    // The result and the bar values are overwritten, so they describe the latest try, while the
    // times and catches around them add up over the row.
    row.result = a.result;
    row.gameSeconds += a.gameSeconds;
    row.wallSeconds += a.wallSeconds;
    row.caught += a.caught;
    row.barSize = a.barSize;
    row.barHealth = a.barHealth;
    open_ = a.result == "lost";
}

int LevelReport::Losses() const {
    int n = 0;
    // Every try counts as a loss except the last one of a row that ended "won": 3 tries ending in
    // a win are 2 losses, 3 tries ending otherwise are 3.
    for (const LevelRow& row : rows_) n += row.tries - (row.result == "won" ? 1 : 0);
    return n;
}

const char* LevelReport::Header() {
    return "level,type,tries,result,game_seconds,wall_seconds,monsters_caught,bar_size,bar_health";
}

void LevelReport::WriteCsv(std::ostream& out, const std::vector<LevelRow>& rows) {
    out << Header() << '\n';
    // The field order must match Header(). Game seconds get one decimal, wall seconds three and
    // bar health none; each precision is set again per row because it stays in force on the
    // stream.
    for (const LevelRow& r : rows)
        out << r.level << ',' << r.type << ',' << r.tries << ',' << r.result << ',' << std::fixed << std::setprecision(1)
            << r.gameSeconds << ',' << std::setprecision(3) << r.wallSeconds << ',' << r.caught << ',' << r.barSize << ','
            << std::setprecision(0) << r.barHealth << '\n';
}

fs::path ChartTool() {
    // A non-empty override is returned without looking at the disk, since DrawChart checks the
    // path anyway. An empty value counts as unset.
    if (const char* env = std::getenv("VELMORA_BALANCE_CHART"); env && *env) return env;
    // The source tree's tools/, else where the package installs it (/usr/libexec/velmora
    // beside /usr/games).
    fs::path source = engine::ContentDir().parent_path() / "tools" / "balance-chart";
    std::error_code ec;
    if (fs::is_regular_file(source, ec)) return source;
    if (fs::path exe = engine::ExecutablePath(); !exe.empty()) {
        // For a program in /usr/games this gives /usr/games/../libexec/velmora/balance-chart,
        // which normalizes to /usr/libexec/velmora/balance-chart.
        fs::path installed = (exe.parent_path() / ".." / "libexec" / "velmora" / "balance-chart").lexically_normal();
        if (fs::is_regular_file(installed, ec)) return installed;
    }
    // With neither file present the source path is still returned, so that DrawChart can name it
    // in its message.
    return source;
}

bool DrawChart(const fs::path& tool, const fs::path& csv, const fs::path& png, std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(tool, ec) || ::access(tool.c_str(), X_OK) != 0) {
        why = tool.string() + " is missing or not executable";
        return false;
    }
    std::string a0 = tool.string(), a1 = csv.string(), a2 = png.string();
    // posix_spawn wants mutable, null-terminated strings, hence the local copies, which outlive
    // the call. Each path is one argument, so spaces in it need no quoting.
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno.
    if (int err = posix_spawn(&pid, a0.c_str(), nullptr, nullptr, argv, environ); err != 0) {
        why = "cannot run " + a0 + ": " + std::generic_category().message(err);
        return false;
    }
    int status = 0;
    // A signal arriving in this process can interrupt the wait; EINTR means the child has yet to
    // be collected, so wait again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            why = "lost track of " + a0;
            return false;
        }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    // -1 stands for a child that did not exit normally, which the last message below reports as a
    // signal.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 3) why = "python3-matplotlib is not installed (tools/install-deps installs it)";
    else if (code == 127) why = "python3 is not installed";
    else why = a0 + " failed" + (code >= 0 ? " with status " + std::to_string(code) : std::string(" on a signal"));
    return false;
}

Result RunReport(engine::Scene& scene, int levels, std::function<void()> step, std::FILE* out, const fs::path& dir,
                 std::FILE* log) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path csv = dir / "levels.csv", png = dir / "balance.png";
    LevelReport report;
    bool writable = true;
    auto save = [&] {
        // The table is built under a temporary name in the same folder and then renamed over the
        // old one, so a reader of levels.csv doesn't meet a half-written table.
        fs::path part = dir / "levels.csv.part";
        {
            std::ofstream f(part, std::ios::trunc);
            LevelReport::WriteCsv(f, report.Rows());
            f.flush();
            // Checked after the flush, because buffered output may fail only then. The block
            // closes the file before the rename.
            writable = bool(f);
        }
        if (writable) fs::rename(part, csv, ec);
        writable = writable && !ec;
        if (!writable) fs::remove(part, ec);
    };
    // Saving before the first attempt replaces a table from an earlier run with a bare header.
    save();
    RunOptions options;
    options.countLevels = true;
    options.maxTries = kReportMaxTries;
    options.onAttempt = [&](const Attempt& a) {
        report.Add(a);
        save();  // after every level, so a run cut short keeps what it played
    };
    Result r = Run(scene, levels, std::move(step), out, options);
    // This reflects the latest save only: a failure followed by a successful save is forgotten, as
    // each save writes all rows.
    if (!writable) {
        // An out-of-date table would pass for the report: it goes.
        fs::remove(csv, ec);
        std::fprintf(log, "report: could not write %s\n", csv.string().c_str());
        r.unwritten = true;
        return r;
    }
    if (r.stuck && !report.Rows().empty())
        std::fprintf(log, "report: stuck at level %d after %d tries\n", report.Rows().back().level, kReportMaxTries);
    std::string why;
    if (DrawChart(ChartTool(), csv, png, why))
        std::fprintf(log, "report: %zu levels, %d losses in %s and %s\n", report.Rows().size(), report.Losses(),
                     csv.string().c_str(), png.string().c_str());
    else
        std::fprintf(log, "report: chart not drawn: %s; %zu levels, %d losses in %s\n", why.c_str(), report.Rows().size(),
                     report.Losses(), csv.string().c_str());
    return r;
}

}  // namespace autoplay
