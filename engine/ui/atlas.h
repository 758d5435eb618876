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
    // Makes `count` more empty pages now, ahead of need: a page is large, and the renderer can
    // upload it while nothing else is going on instead of when it is first filled.
    void AddPages(int count);
    // A region of w x h pixels left transparent, for a picture put in later.
    AtlasRegion Reserve(int w, int h);
    // Replaces the pixels of a region with `img` of the region's size.
    void Put(const AtlasRegion& region, const Bitmap& img);
    // A region inside the white block (for plain colours).
    const AtlasRegion& White() const { return white_; }

    int pageCount() const { return int(pages_.size()); }
    const Bitmap& page(int i) const { return pages_[size_t(i)].image; }
    uint64_t pageVersion(int i) const { return pages_[size_t(i)].version; }
    // The rows [y0, y1) of page i changed since it was at version `since`; false when that is
    // not known any more (then the whole page is to be taken as changed).
    bool ChangedRows(int i, uint64_t since, int& y0, int& y1) const;

private:
    Atlas();
    struct Page {
        Bitmap image;
        uint64_t version = 1;
        int shelfY = 0, shelfH = 0, cursorX = 0;
        struct Change { uint64_t version; int y0, y1; };
        std::vector<Change> changes;  // the latest few, oldest first
    };
    bool Place(Page& p, int w, int h, int& x, int& y);
    static void Blit(Page& p, int x, int y, int pad, const Bitmap& img);
    std::vector<Page> pages_;
    AtlasRegion white_;
};

}  // namespace engine::ui
