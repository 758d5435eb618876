#include "engine/render/image.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/log.h"

namespace engine {

bool WritePng(const std::string& path, const Bitmap& image) {
    // Encoded in memory, then written with every write checked: a full disk or a device that
    // refuses the bytes fails the call, and no empty or partial picture is left behind.
    std::vector<unsigned char> png;
    auto append = [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(ctx);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    if (image.empty() ||
        !stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        log::Error("cannot write PNG '{}': the picture cannot be encoded", path);
        return false;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    int err = fd < 0 ? errno : 0;
    for (size_t done = 0; fd >= 0 && !err && done < png.size();) {
        ssize_t n = ::write(fd, png.data() + done, png.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) err = n < 0 ? errno : EIO;
        else done += size_t(n);
    }
    if (fd >= 0 && ::close(fd) != 0 && !err) err = errno;
    if (err) {
        // What was begun is no picture: a file goes (a device is left as it is).
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
        log::Error("cannot write PNG '{}': {}", path, std::strerror(err));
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
