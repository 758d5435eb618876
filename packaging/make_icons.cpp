// velmora-icons DIR: the desktop icons, drawn from the game's own art. The first species in
// its ball, as the monster bar shows it, painted large by the renderer and shrunk by area
// averaging to each hicolor size (a picture painted at 16 pixels loses its outline).
// Writes DIR/velmora-N.png for every size.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/paths.h"
#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "game/scene/content_error.h"
#include "game/scene/monster_builder.h"
#include "game/scene/portraits.h"

namespace {

constexpr int kLarge = 512;
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Area average with the colours weighted by their alpha, so the transparent edge does not
// darken the disc's rim.
engine::Bitmap Shrink(const engine::Bitmap& src, int size) {
    engine::Bitmap out(size, size);
    const double scale = double(src.width) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum[4] = {0, 0, 0, 0}, n = 0;
            int x0 = int(x * scale), x1 = std::max(x0 + 1, int((x + 1) * scale));
            int y0 = int(y * scale), y1 = std::max(y0 + 1, int((y + 1) * scale));
            for (int sy = y0; sy < y1 && sy < src.height; ++sy)
                for (int sx = x0; sx < x1 && sx < src.width; ++sx) {
                    const uint8_t* p = src.at(sx, sy);
                    double a = p[3] / 255.0;
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * a;
                    sum[3] += a;
                    n += 1;
                }
            uint8_t* d = out.at(x, y);
            for (int c = 0; c < 3; ++c) d[c] = uint8_t(sum[3] > 0 ? std::clamp(sum[c] / sum[3], 0.0, 255.0) : 0);
            d[3] = uint8_t(std::clamp(255.0 * sum[3] / std::max(n, 1.0) + 0.5, 0.0, 255.0));
        }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-icons DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    engine::WindowConfig cfg;
    cfg.width = 64;
    cfg.height = 64;
    cfg.hidden = true;
    cfg.vsync = false;
    std::string error;
    auto window = engine::Window::Create(cfg, error);
    if (!window) {
        std::fprintf(stderr, "velmora-icons: %s\n", error.c_str());
        return 2;
    }
    try {
        engine::Scene scene(1);
        auto& screen = engine::Screen::Of(scene);
        screen.width = window->drawableWidth();
        screen.height = window->drawableHeight();
        auto* renderer = scene.AddSystem<engine::Renderer>(&scene);
        auto lib = MonsterLibrary::Load(engine::ContentDir() / "catalogue.json");
        const int id = lib->species().front().ID;
        engine::Bitmap large = MonsterPortraitPictures(scene, renderer, *lib, id, kLarge)[0];
        for (int size : kSizes) {
            auto path = dir / ("velmora-" + std::to_string(size) + ".png");
            if (!engine::WritePng(path.string(), Shrink(large, size))) return 1;
            std::printf("%s\n", path.string().c_str());
        }
    } catch (const content::ContentError& e) {
        std::fprintf(stderr, "velmora-icons: %s\n", e.what());
        return 1;
    }
    return 0;
}
