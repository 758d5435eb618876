#pragma once
// An RGBA8 bitmap in memory, rows top to bottom, and PNG files.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}
    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* at(int x, int y) { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Writes a PNG; false with a log line on failure.
bool WritePng(const std::string& path, const Bitmap& image);
// Reads a PNG (any channel count, returned as RGBA); an empty image on failure.
Bitmap ReadPng(const std::string& path);

}  // namespace engine
