#pragma once
// Scratch folders for tests: under the test run's own scratch folder (TEST_TMPDIR), never a
// fixed path shared with other users or checkouts, and named so that a parameterised test's
// name (which holds '/') makes one folder, not a tree whose top is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testing_support {

// TEST_TMPDIR/<name>-<pid>, with every '/' of `name` turned into '_'. Not created.
inline std::filesystem::path ScratchPath(std::string name) {
    for (char& c : name)
        if (c == '/') c = '_';
    return std::filesystem::path(testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
}

// The same, named after the running test (suite and name).
inline std::filesystem::path TestScratchPath(const std::string& prefix) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return ScratchPath(prefix + "-" + info->test_suite_name() + "-" + info->name());
}

// A fresh, empty scratch folder that is removed with everything in it when this goes.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name) : path_(ScratchPath(name)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& part) const { return path_ / part; }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
