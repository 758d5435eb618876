// The manual page and the README's command line tell the same options as --help.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the real executable and keeps the names in a set, so an option listed twice counts once.
std::set<std::string> HelpOptions() {
    std::string out;
    FILE* p = popen((std::string(VELMORA_BINARY) + " --help").c_str(), "r");
    if (!p) return {};
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    std::set<std::string> options;
    // Only a name after exactly two leading spaces counts, so options mentioned inside a
    // description are left out. The capture ends at the first character that is not a lowercase
    // letter or hyphen.
    std::regex option(R"(^  (--[a-z-]+))");
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, option)) options.insert(m[1]);
    }
    return options;
}

}  // namespace

TEST(Manual, ManPageAndReadmeNameEveryOptionOfHelp) {
    const fs::path source = fs::path(VELMORA_CONTENT_DIR).parent_path();
    const std::string man = Read(source / "packaging" / "velmora.6");
    const std::string readme = Read(source / "README.md");
    const auto options = HelpOptions();
    // Guards the loop below, which would pass without checking anything if the help could not be
    // read and the set were empty.
    ASSERT_TRUE(options.count("--version")) << "--help does not list --version";
    for (const std::string& o : options) {
        std::string escaped;
        // The manual page writes each hyphen as \-, so --version is looked up as \-\-version.
        for (char c : o) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        bool described = man.find("\n.B " + escaped) != std::string::npos || man.find("\n.BI " + escaped) != std::string::npos;
        EXPECT_TRUE(described) << o << " missing from velmora.6";
        // The space after the name keeps a longer option with the same beginning from counting as
        // a match.
        EXPECT_NE(readme.find("  " + o + " "), std::string::npos) << o << " missing from the README's command line";
    }
    for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n", ".B 3\n"})
        EXPECT_NE(man.find(status), std::string::npos) << "velmora.6 has no exit status " << status;
}
