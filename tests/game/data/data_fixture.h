/*
 * SetUp wipes and recreates the folder before handing its path to StaticString, so a fixture that
 * overrides SetUp has to call this one before it touches game files. Tests then move whole files
 * in and out as raw bytes with the two helpers at the end.
 */
#pragma once
// A private data folder per test, with StaticString pointing at it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/data/static_string.h"
#include "tests/support/scratch.h"

namespace data_test {

class DataDirTest : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        dir = testing_support::TestScratchPath("velmora-data");
        // Clears what a run that ended before TearDown may have left; a folder that does not exist
        // is no error here.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        game::StaticString::Init(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Files in the folder whose names start with `prefix`.
    std::vector<std::filesystem::path> FilesStartingWith(const std::string& prefix) const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path());
        return out;
    }
};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    // A file that cannot be opened yields an empty vector, the same result as an empty file.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace data_test
