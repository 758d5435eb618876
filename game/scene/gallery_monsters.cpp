/*
 * Renders the species catalogue into numbered contact sheets, one at a time: each sheet is filled,
 * given a cell per species with a larger view, two portraits and a caption, and saved before the
 * next begins. Fill and Label draw straight into the sheet and clip at its edges. A failed load or
 * write ends the run with -1; sheets saved before that stay on disk.
 */
#include "game/scene/gallery_monsters.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/render/renderer.h"
#include "engine/ui/font.h"
#include "engine/ui/paint.h"
#include "game/scene/content_error.h"
#include "game/scene/monster_builder.h"
#include "game/scene/portraits.h"

using namespace engine;

namespace {

// A cell stacks the view from 6, the portraits from 208 to 288 and the caption from 296, so kCellH
// must grow with kView and kPortrait.
constexpr int kPerSheet = 30, kCols = 6, kCellW = 240, kCellH = 330, kView = 200, kPortrait = 80;

void Fill(Bitmap& b, int x0, int y0, int w, int h, Color c) {
    for (int y = std::max(0, y0); y < std::min(b.height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(b.width, x0 + w); ++x) {
            uint8_t* p = b.at(x, y);
            p[0] = uint8_t(c.r * 255.f), p[1] = uint8_t(c.g * 255.f), p[2] = uint8_t(c.b * 255.f), p[3] = 255;
        }
}

// Each byte of `text` is looked up as one character, so captions need plain ASCII to come out
// right. `y` is the top of the line, and the baseline lies one ascender below it.
void Label(Bitmap& b, const std::string& text, int x, int y, int size) {
    ui::Font& font = ui::Font::Get(false);
    const int baseline = y + int(font.Ascender(size));
    float pen = float(x);
    for (char ch : text) {
        ui::GlyphBitmap g = font.Rasterize(char32_t(static_cast<unsigned char>(ch)), size);
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx) {
                int px = int(pen) + g.left + gx, py = baseline - g.top + gy;
                if (px < 0 || py < 0 || px >= b.width || py >= b.height) continue;
                float a = g.alpha[size_t(gy * g.width + gx)] / 255.f;
                uint8_t* d = b.at(px, py);
                for (int c = 0; c < 3; ++c) d[c] = uint8_t(d[c] * (1.f - a) + 25.f * a);
            }
        // The pen keeps its fraction and is cut to whole pixels only when drawing, so rounding
        // does not add up.
        pen += g.advance;
    }
}

}  // namespace

int GalleryMonsters(Scene& scene, Renderer& renderer, const std::filesystem::path& dir) {
    std::shared_ptr<MonsterLibrary> lib;
    try {
        lib = MonsterLibrary::Load(ContentDir() / "catalogue.json");
    } catch (const content::ContentError& e) {
        log::Error("{}", e.what());
        return -1;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const auto& all = lib->species();
    int sheets = 0;
    for (size_t first = 0; first < all.size(); first += kPerSheet) {
        // 70 species give sheets of 30, 30 and 10; the last then has (10 + 5) / 6 = 2 rows.
        size_t n = std::min(size_t(kPerSheet), all.size() - first);
        int rows = int((n + kCols - 1) / kCols);
        Bitmap sheet(kCols * kCellW, rows * kCellH);
        Fill(sheet, 0, 0, sheet.width, sheet.height, Color(0.86f, 0.87f, 0.9f));
        for (size_t i = 0; i < n; ++i) {
            const MonsterRecipe& r = all[first + i];
            int cx = int(i % kCols) * kCellW, cy = int(i / kCols) * kCellH;
            // The 3-pixel inset leaves the darker fill showing as lines between cells.
            Fill(sheet, cx + 3, cy + 3, kCellW - 6, kCellH - 6, Color(0.96f, 0.96f, 0.97f));
            Bitmap view = MonsterPicture(scene, renderer, *lib, r.ID, kView, kView, Vec3(0.7f, -0.35f, -0.65f));
            BlitOver(sheet, view, cx + (kCellW - kView) / 2, cy + 6);
            auto portraits = MonsterPortraitPictures(scene, &renderer, *lib, r.ID, kPortrait);
            // The two portraits sit twelve pixels apart around the cell's middle, at x offsets 34
            // and 126.
            BlitOver(sheet, portraits[0], cx + kCellW / 2 - kPortrait - 6, cy + kView + 8);
            BlitOver(sheet, portraits[1], cx + kCellW / 2 + 6, cy + kView + 8);
            Label(sheet, std::to_string(r.ID) + " " + r.monsterName, cx + 8, cy + kView + kPortrait + 16, 16);
        }
        char name[32];
        std::snprintf(name, sizeof name, "monsters_%02d.png", sheets + 1);
        if (!WritePng((dir / name).string(), sheet)) return -1;
        ++sheets;
    }
    return sheets;
}
