/*
 * Renders the gallery through a hidden window, one part after another, and counts the PNG files
 * that each part adds to the folder. The window is made first and outlives the scenes, whose
 * renderers draw with it. A part reports failure by a negative result, which ends the run at once
 * and leaves the sheets already written in place.
 */
#include "app/gallery.h"

#include <cstdio>
#include <system_error>

#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "game/scene/gallery_hand.h"
#include "game/scene/gallery_monsters.h"
#include "game/scene/gallery_world.h"

int RunGallery(const std::filesystem::path& dir, unsigned long long seed) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "velmora: cannot make %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    engine::WindowConfig cfg;
    cfg.width = 256;
    cfg.height = 256;
    cfg.hidden = true;
    cfg.vsync = false;
    std::string error;
    auto window = engine::Window::Create(cfg, error);
    if (!window) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return 2;
    }
    int written = 0;
    struct Part { const char* what; int (*fn)(engine::Scene&, engine::Renderer&, const std::filesystem::path&); };
    for (Part p : {Part{"monsters", GalleryMonsters}, Part{"maps and bosses", GalleryWorld}, Part{"gloves", GalleryHand}}) {
        // A fresh scene with the same seed for each part, so nodes and random numbers used by one
        // part do not affect the next.
        engine::Scene scene(seed);
        auto& screen = engine::Screen::Of(scene);
        // The size comes from the window's drawable area, which can differ from the requested 256
        // by 256 on a scaled display.
        screen.width = window->drawableWidth();
        screen.height = window->drawableHeight();
        auto* renderer = scene.AddSystem<engine::Renderer>(&scene);
        auto pngs = [&] {
            int k = 0;
            // The comparison gives 0 or 1, so this adds one for each .png entry and skips other
            // files.
            for (auto& e : std::filesystem::directory_iterator(dir)) k += e.path().extension() == ".png";
            return k;
        };
        int before = pngs();
        if (p.fn(scene, *renderer, dir) < 0) {
            std::fprintf(stderr, "velmora: gallery of %s failed\n", p.what);
            return 1;
        }
        // The growth of the folder is what counts: 5 files before and 12 after make 7 sheets.
        int n = pngs() - before;
        std::printf("gallery: %d sheets of %s\n", n, p.what);
        written += n;
    }
    std::printf("gallery: %d sheets in %s\n", written, dir.string().c_str());
    return 0;
}
