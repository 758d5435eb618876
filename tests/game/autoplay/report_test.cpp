// The report's rows and its CSV: tries of one level add up into one row, the chart tool is run
// without a shell and a missing tool or library is told apart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/autoplay/report.h"

using autoplay::Attempt;
using autoplay::LevelReport;
namespace fs = std::filesystem;

namespace {

Attempt A(int level, const char* type, const char* result, double game, int caught, int bar, double health) {
    Attempt a;
    a.level = level;
    a.type = type;
    a.result = result;
    a.gameSeconds = game;
    a.wallSeconds = 0.25;
    a.caught = caught;
    a.barSize = bar;
    a.barHealth = health;
    return a;
}

// The process id keeps parallel test runs apart, and leftovers under the same name are cleared
// first. Callers remove the directory themselves.
fs::path Scratch(const char* name) {
    fs::path dir = fs::path(testing::TempDir()) / (std::string(name) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

fs::path Script(const fs::path& dir, const std::string& body) {
    fs::path p = dir / "chart";
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run. Each call replaces the previous script.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

}  // namespace

TEST(Report, TriesOfALevelMakeOneRowAndTheCsvHasTheNineColumns) {
    LevelReport report;
    // Tries join a row while level and type match and the row is not yet won. Level 7 is lost,
    // then won, giving one row of 13.5 + 7.9 = 21.4 seconds; level 8 is won twice and gets two
    // rows. Health is written without decimals, 70.5 as 70.
    for (const Attempt& a : {A(1, "Tutorial", "won", 25.8, 2, 2, 37), A(1, "Normal", "won", 20.4, 0, 2, 37),
                             A(7, "Normal", "lost", 13.5, 1, 5, 93), A(7, "Normal", "won", 7.9, 0, 5, 93),
                             A(8, "Boss", "won", 60.0, 0, 5, 93), A(8, "Boss", "won", 50.0, 0, 5, 93),  // an exchange kept the level
                             A(9, "SuperBoss", "lost", 40.0, 0, 4, 70.5), A(9, "SuperBoss", "lost", 41.0, 0, 4, 70.5)})
        report.Add(a);
    std::ostringstream csv;
    LevelReport::WriteCsv(csv, report.Rows());
    EXPECT_EQ(csv.str(),
              "level,type,tries,result,game_seconds,wall_seconds,monsters_caught,bar_size,bar_health\n"
              "1,Tutorial,1,won,25.8,0.250,2,2,37\n"
              "1,Normal,1,won,20.4,0.250,0,2,37\n"
              "7,Normal,2,won,21.4,0.500,1,5,93\n"
              "8,Boss,1,won,60.0,0.250,0,5,93\n"
              "8,Boss,1,won,50.0,0.250,0,5,93\n"
              "9,SuperBoss,2,lost,81.0,0.500,0,4,70\n");
    // Losses counts tries, not rows: one on level 7 and two on level 9.
    EXPECT_EQ(report.Losses(), 3);
}

TEST(Report, TheChartToolGetsTheTwoPathsAndItsFailuresAreNamed) {
    fs::path dir = Scratch("velmora-report-chart");
    // A shell would split or expand this name. The CSV itself is not created, since the script
    // only copies its first argument into the second path.
    fs::path csv = dir / "with space;$(x).csv", png = dir / "out.png";
    std::string why;
    EXPECT_FALSE(autoplay::DrawChart(dir / "missing", csv, png, why));
    EXPECT_NE(why.find("missing"), std::string::npos) << why;

    // The paths arrive as two arguments, untouched by any shell.
    EXPECT_TRUE(autoplay::DrawChart(Script(dir, "printf '%s\\n' \"$1\" > \"$2\""), csv, png, why)) << why;
    std::ifstream written(png);
    std::string line;
    std::getline(written, line);
    EXPECT_EQ(line, csv.string());

    // Status 3 is reported as the missing plotting library; another status is reported by its
    // number.
    EXPECT_FALSE(autoplay::DrawChart(Script(dir, "exit 3"), csv, png, why));
    EXPECT_NE(why.find("python3-matplotlib"), std::string::npos) << why;
    EXPECT_FALSE(autoplay::DrawChart(Script(dir, "exit 1"), csv, png, why));
    EXPECT_NE(why.find("status 1"), std::string::npos) << why;
    fs::remove_all(dir);
}

// The project's own chart tool on a small report (python3-matplotlib comes with tools/install-deps).
TEST(Report, BalanceChartDrawsAPngFromTheCsv) {
    fs::path dir = Scratch("velmora-report-png");
    LevelReport report;
    for (const Attempt& a : {A(1, "Tutorial", "won", 25, 2, 2, 37), A(1, "Normal", "won", 20, 0, 2, 37),
                             A(2, "Boss", "lost", 70, 0, 2, 37), A(2, "Boss", "won", 60, 0, 2, 37),
                             A(3, "SuperBoss", "stalled", 300, 0, 2, 37)})
        report.Add(a);
    std::ofstream(dir / "levels.csv") << [&] {
        std::ostringstream s;
        LevelReport::WriteCsv(s, report.Rows());
        return s.str();
    }();
    std::string why;
    // An assertion, because without a drawn file there is nothing to read below.
    ASSERT_TRUE(autoplay::DrawChart(fs::path(VELMORA_CONTENT_DIR).parent_path() / "tools" / "balance-chart", dir / "levels.csv",
                                    dir / "balance.png", why))
        << why;
    std::ifstream png(dir / "balance.png", std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    // A PNG signature has one non-text byte before the letters, hence the offset of 1. The buffer
    // starts zeroed, so a short read fails the comparison.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    fs::remove_all(dir);
}
