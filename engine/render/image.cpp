/*
 * Saves bitmaps as PNG and loads them back through the stb libraries, whose implementations are
 * compiled here.
 */
#include "engine/render/image.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "engine/core/log.h"

namespace engine {

bool WritePng(const std::string& path, const Bitmap& image) {
    // Rows are tightly packed at four bytes per pixel, so a 100-pixel row has a stride of 400.
    if (image.empty() || !stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        log::Error("cannot write PNG '{}'", path);
        return false;
    }
    return true;
}

Bitmap ReadPng(const std::string& path) {
    int w, h, n;
    // Requests four channels whatever the file holds, hence the 4 in the copy below. Failure
    // returns an empty bitmap.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    Bitmap img;
    if (!data) return img;
    img.width = w;
    img.height = h;
    img.pixels.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return img;
}

}  // namespace engine
