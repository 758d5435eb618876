#pragma once
// Texture pages in memory that hold every UI picture and glyph; the renderer uploads a page
// when its version changes. Page 0 starts with a white block used for plain colours.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/image.h"

namespace engine::ui {

struct AtlasRegion {
    int page = 0;
    int x = 0, y = 0, w = 0, h = 0;  // pixels, y down in the page image
    Vec4 uv{0.f};                   // u0, v0, u1, v1 (v0 at the top edge)
};

class Atlas {
public:
    static constexpr int kPageSize = 2048;
    static Atlas& Instance();

    // Copies `img` into a page; a region of size 0 when it does not fit a page.
    AtlasRegion Add(const Bitmap& img);
    // A region inside the white block (for plain colours).
    const AtlasRegion& White() const { return white_; }

    int pageCount() const { return int(pages_.size()); }
    const Bitmap& page(int i) const { return pages_[size_t(i)].image; }
    uint64_t pageVersion(int i) const { return pages_[size_t(i)].version; }

private:
    Atlas();
    struct Page {
        Bitmap image;
        uint64_t version = 1;
        int shelfY = 0, shelfH = 0, cursorX = 0;
    };
    bool Place(Page& p, int w, int h, int& x, int& y);
    std::vector<Page> pages_;
    AtlasRegion white_;
};

}  // namespace engine::ui
