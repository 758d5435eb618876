// A seed replays a run: headless autoplays with the same seed print the same lines whether
// they run alone or beside another one competing for the machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string Autoplay(const std::filesystem::path& data, FILE** pipeOut) {
    std::filesystem::remove_all(data);
    std::string cmd = std::string(VELMORA_BINARY) + " --headless --seed 8 --autoplay 12 --data-dir " + data.string() +
                      " 2>/dev/null";
    *pipeOut = popen(cmd.c_str(), "r");
    return cmd;
}

std::string Collect(FILE* p) {
    std::string out;
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

}  // namespace

TEST(OneSeedOneRun, TwoRunsAtOnceMatchOneAlone) {
    auto base = std::filesystem::temp_directory_path() / ("velmora-seed-" + std::to_string(::getpid()));
    FILE* a = nullptr;
    FILE* b = nullptr;
    Autoplay(base / "a", &a);
    Autoplay(base / "b", &b);
    std::string first = Collect(a), second = Collect(b);
    FILE* c = nullptr;
    Autoplay(base / "c", &c);
    std::string alone = Collect(c);
    std::filesystem::remove_all(base);
    ASSERT_NE(alone.find("autoplay: "), std::string::npos) << alone;
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
}
