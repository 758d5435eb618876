// velmora --autoplay N --report DIR as the program runs it: N levels from a fresh install give
// the header and N rows of levels.csv; without the chart tool one line says so and the CSV stays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "tests/support/harness.h"

namespace fs = std::filesystem;

using testing_support::RunApp;

TEST(ReportRun, ThreeLevelsFromAFreshInstallWriteTheCsvAndSayTheChartWasNotDrawn) {
    fs::path dir = fs::path(testing::TempDir()) / ("velmora-report-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string out;
    int rc = RunApp("VELMORA_BALANCE_CHART=" + (dir / "no-such-tool").string() + " " + VELMORA_BINARY +
                            " --headless --autoplay 3 --report " + (dir / "report").string() + " --data-dir " +
                            (dir / "data").string(),
                        out);
    ASSERT_EQ(rc, 0) << out;
    std::regex notDrawn(R"(report: chart not drawn: .*no-such-tool is missing.*; 3 levels, \d+ losses in .*levels\.csv\n)");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(out, m, notDrawn)) << out;
    std::ifstream csv(dir / "report" / "levels.csv");
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "level,type,tries,result,game_seconds,wall_seconds,monsters_caught,bar_size,bar_health");
    std::regex row(R"((\d+),(Tutorial|Normal|Boss|SuperBoss),(\d+),won,\d+\.\d,\d+\.\d{3},\d+,(\d+),\d+)");
    std::vector<std::string> levels;
    while (std::getline(csv, line)) {
        ASSERT_TRUE(std::regex_match(line, m, row)) << line;
        levels.push_back(m[1].str() + m[2].str());
        EXPECT_GE(std::stoi(m[4]), 1) << "the tutorial catches a monster first";
    }
    EXPECT_EQ(levels, (std::vector<std::string>{"1Tutorial", "1Normal", "2Normal"}));
    EXPECT_FALSE(fs::exists(dir / "report" / "balance.png"));

    // Without a report the levels are printed, and the tutorial's line says it is the tutorial,
    // so it and level 1's are told apart.
    out.clear();
    fs::path lines = dir / "lines.txt";
    ASSERT_EQ(RunApp("(" + std::string(VELMORA_BINARY) + " --headless --autoplay 2 --data-dir " + (dir / "data2").string() + " > " +
                         lines.string() + ")",
                     out),
              0)
        << out;
    {
        std::ifstream in(lines);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::regex printed(R"((?:^|\n)level=(\d+) type=(\w+) result=won time=)");
    std::vector<std::string> said;
    for (std::sregex_iterator it(out.begin(), out.end(), printed), end; it != end; ++it)
        said.push_back((*it)[1].str() + (*it)[2].str());
    EXPECT_EQ(said, (std::vector<std::string>{"1Tutorial", "1Normal"})) << out;

    out.clear();
    EXPECT_EQ(RunApp(std::string(VELMORA_BINARY) + " --headless --report " + dir.string(), out), 2);
    EXPECT_NE(out.find("--report goes with --autoplay N"), std::string::npos) << out;
    fs::remove_all(dir);
}
