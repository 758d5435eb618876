#include "engine/ui/atlas.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"

namespace engine::ui {

Atlas& Atlas::Instance() {
    static Atlas a;
    return a;
}

Atlas::Atlas() {
    Bitmap white(8, 8);
    std::memset(white.pixels.data(), 255, white.pixels.size());
    white_ = Add(white);
    // Sample the middle of the block so filtering never reaches its neighbours.
    const float s = float(kPageSize);
    white_.uv = Vec4((white_.x + 4.f) / s, (white_.y + 4.f) / s, (white_.x + 4.f) / s, (white_.y + 4.f) / s);
}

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

AtlasRegion Atlas::Add(const Bitmap& img) {
    AtlasRegion r;
    const int pad = 1;
    int w = img.width + 2 * pad, h = img.height + 2 * pad;
    if (img.empty() || w > kPageSize || h > kPageSize) return r;
    int x = 0, y = 0;
    size_t pi = 0;
    for (; pi < pages_.size(); ++pi)
        if (Place(pages_[pi], w, h, x, y)) break;
    if (pi == pages_.size()) {
        pages_.push_back({Bitmap(kPageSize, kPageSize)});
        if (!Place(pages_.back(), w, h, x, y)) return r;
    }
    Page& p = pages_[pi];
    // Copy with a one-pixel border repeated from the edge so filtering stays clean.
    for (int yy = 0; yy < h; ++yy) {
        int sy = std::clamp(yy - pad, 0, img.height - 1);
        for (int xx = 0; xx < w; ++xx) {
            int sx = std::clamp(xx - pad, 0, img.width - 1);
            std::memcpy(p.image.at(x + xx, y + yy), img.at(sx, sy), 4);
        }
    }
    ++p.version;
    r.page = int(pi);
    r.x = x + pad;
    r.y = y + pad;
    r.w = img.width;
    r.h = img.height;
    const float s = float(kPageSize);
    r.uv = Vec4(float(r.x) / s, float(r.y) / s, float(r.x + r.w) / s, float(r.y + r.h) / s);
    return r;
}

}  // namespace engine::ui
