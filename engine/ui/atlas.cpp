/*
 * Packs pictures into large square pages in memory and logs which rows each copy touched. Add is
 * Reserve followed by Put: Reserve finds room through Place, and Put copies the pixels through
 * Blit, which raises the page version and records the rows that ChangedRows later reports. Room is
 * handed out in shelves, left to right and then downwards, and is not given back.
 */
#include "engine/ui/atlas.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"

namespace engine::ui {

Atlas& Atlas::Instance() {
    static Atlas a;
    return a;
}

// Add finds no page yet and so creates page 0. The block lands at (1, 1), inside its border, which
// makes all four uv values 5 / 2048: a single point.
Atlas::Atlas() {
    Bitmap white(8, 8);
    std::memset(white.pixels.data(), 255, white.pixels.size());
    white_ = Add(white);
    // Sample the middle of the block so filtering never reaches its neighbours.
    const float s = float(kPageSize);
    white_.uv = Vec4((white_.x + 4.f) / s, (white_.y + 4.f) / s, (white_.x + 4.f) / s, (white_.y + 4.f) / s);
}

// Needs w <= kPageSize, which Reserve checks, since the width is not tested again on a new shelf.
// With the cursor at 1800, a width of 300 would reach 2100 > 2048, so it starts the next shelf at
// x = 0.
bool Atlas::Place(Page& p, int w, int h, int& x, int& y) {
    if (p.cursorX + w > kPageSize) {
        p.shelfY += p.shelfH;
        p.shelfH = 0;
        p.cursorX = 0;
    }
    if (p.shelfY + h > kPageSize) return false;
    x = p.cursorX;
    y = p.shelfY;
    p.cursorX += w;
    p.shelfH = std::max(p.shelfH, h);
    return true;
}

void Atlas::Blit(Page& p, int x, int y, int pad, const Bitmap& img) {
    // Copy with a border repeated from the edge so filtering stays clean.
    const int w = img.width + 2 * pad, h = img.height + 2 * pad;
    for (int yy = 0; yy < h; ++yy) {
        int sy = std::clamp(yy - pad, 0, img.height - 1);
        for (int xx = 0; xx < w; ++xx) {
            int sx = std::clamp(xx - pad, 0, img.width - 1);
            std::memcpy(p.image.at(x + xx, y + yy), img.at(sx, sy), 4);
        }
    }
    ++p.version;
    constexpr size_t kKept = 64;
    if (p.changes.size() == kKept) p.changes.erase(p.changes.begin());
    p.changes.push_back({p.version, y, y + h});
}

bool Atlas::ChangedRows(int i, uint64_t since, int& y0, int& y1) const {
    if (i < 0 || i >= int(pages_.size())) return false;
    const Page& p = pages_[size_t(i)];
    // Copies are numbered one by one: with versions 5 to 68 kept, since = 4 can still be answered
    // and since = 3 cannot.
    if (p.changes.empty() || p.changes.front().version > since + 1) return false;  // older history is gone
    // If nothing is newer than `since`, the range stays empty (y0 = 2048, y1 = 0) and the result
    // is still true.
    y0 = kPageSize;
    y1 = 0;
    for (const auto& c : p.changes)
        if (c.version > since) {
            y0 = std::min(y0, c.y0);
            y1 = std::max(y1, c.y1);
        }
    return true;
}

void Atlas::Put(const AtlasRegion& r, const Bitmap& img) {
    if (r.w <= 0 || r.page < 0 || r.page >= int(pages_.size()) || img.width != r.w || img.height != r.h) return;
    // Starts one pixel up and left, on the border that Reserve set aside.
    Blit(pages_[size_t(r.page)], r.x - 1, r.y - 1, 1, img);
}

void Atlas::AddPages(int count) {
    for (int i = 0; i < count; ++i) pages_.emplace_back().image = Bitmap(kPageSize, kPageSize);
}

AtlasRegion Atlas::Reserve(int width, int height) {
    AtlasRegion r;
    const int pad = 1;
    int w = width + 2 * pad, h = height + 2 * pad;
    if (width <= 0 || height <= 0 || w > kPageSize || h > kPageSize) return r;
    int x = 0, y = 0;
    size_t pi = 0;
    for (; pi < pages_.size(); ++pi)
        if (Place(pages_[pi], w, h, x, y)) break;
    if (pi == pages_.size()) {
        pages_.emplace_back().image = Bitmap(kPageSize, kPageSize);
        if (!Place(pages_.back(), w, h, x, y)) return r;
    }
    // Space never used before is transparent already.
    r.page = int(pi);
    r.x = x + pad;
    r.y = y + pad;
    r.w = width;
    r.h = height;
    const float s = float(kPageSize);
    r.uv = Vec4(float(r.x) / s, float(r.y) / s, float(r.x + r.w) / s, float(r.y + r.h) / s);
    return r;
}

AtlasRegion Atlas::Add(const Bitmap& img) {
    if (img.empty()) return {};
    AtlasRegion r = Reserve(img.width, img.height);
    if (r.w > 0) Put(r, img);
    return r;
}

}  // namespace engine::ui
