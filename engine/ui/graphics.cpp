/*
 * Turns images and text into vertices, indices and draw commands for the UI. A Populate method
 * works out its colour, opens or continues a command with UIGeometry::Begin, then adds quads or
 * triangles, which raise the index count of the last command. Begin therefore has to come before
 * any shape. Positions are computed in the element's own space and taken to the screen by its
 * matrix as each vertex is stored.
 */
#include "engine/ui/graphics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"

namespace engine::ui {

namespace {
constexpr float kPi = 3.14159265358979f;
Vec4 V(Color c) { return {c.r, c.g, c.b, c.a}; }
// Atlas uv for a point given as fractions of the sprite (0..1, y up).
Vec2 UvAt(const Vec4& uv, Vec2 f) { return {uv.x + (uv.z - uv.x) * f.x, uv.w + (uv.y - uv.w) * f.y}; }
}  // namespace

// ---- UIGeometry ----

void UIGeometry::Begin(int page, const UIElement& e) {
    // Only the last command can be continued, which preserves drawing order: pages 0, 1, 0 make
    // three commands. The clip rectangle matters only when clipping is on.
    if (!cmds.empty()) {
        auto& c = cmds.back();
        bool sameClip = c.clipped == e.clipped &&
                        (!e.clipped || (c.clip.x == e.clip.x && c.clip.y == e.clip.y && c.clip.width == e.clip.width && c.clip.height == e.clip.height));
        if (c.page == page && sameClip) return;
    }
    UIDrawCmd c;
    c.page = page;
    c.clip = e.clip;
    c.clipped = e.clipped;
    // The command covers the indices from here on; Quad and Triangle extend its count.
    c.first = uint32_t(indices.size());
    cmds.push_back(c);
}

uint32_t UIGeometry::Vert(const glm::mat3& m, Vec2 p, Vec2 uv, Vec4 color, int page) {
    Vec2 s = Vec2(m * glm::vec3(p, 1.f));
    vertices.push_back({Vec3(s, 0.f), uv, color, float(page)});
    return uint32_t(vertices.size() - 1);
}

// uv holds left, top, right, bottom, so the lower corner p0 takes uv.w and the upper corner p1
// takes uv.y. The two triangles share the edge from a to c.
void UIGeometry::Quad(const glm::mat3& m, Vec2 p0, Vec2 p1, Vec4 uv, Vec4 color, int page) {
    uint32_t a = Vert(m, p0, Vec2(uv.x, uv.w), color, page);
    uint32_t b = Vert(m, Vec2(p1.x, p0.y), Vec2(uv.z, uv.w), color, page);
    uint32_t c = Vert(m, p1, Vec2(uv.z, uv.y), color, page);
    uint32_t d = Vert(m, Vec2(p0.x, p1.y), Vec2(uv.x, uv.y), color, page);
    indices.insert(indices.end(), {a, b, c, a, c, d});
    cmds.back().count += 6;
}

void UIGeometry::Triangle(const glm::mat3& m, Vec2 a, Vec2 b, Vec2 c, Vec2 ua, Vec2 ub, Vec2 uc, Vec4 color, int page) {
    uint32_t i = Vert(m, a, ua, color, page), j = Vert(m, b, ub, color, page), k = Vert(m, c, uc, color, page);
    indices.insert(indices.end(), {i, j, k});
    cmds.back().count += 3;
}

// ---- Graphic ----

Vec4 Graphic::DrawColor(const UIElement& e) const {
    // Colour, tint and the element's alpha multiply: alphas of 0.8, 0.5 and 0.5 draw at 0.2.
    Vec4 c = V(color) * V(tint);
    c.a *= e.alpha;
    return c;
}

// ---- Image ----

void Image::SetNativeSize() {
    if (!sprite) return;
    auto* rt = RectTransform::Of(node());
    Canvas* canvas = Canvas::RootOf(node());
    float ref = canvas ? canvas->referencePixelsPerUnit() : 100.f;
    // A sprite 200 pixels wide at 200 pixels per unit becomes 100 units wide when the canvas
    // reference is 100.
    Vec2 size = sprite->size / (sprite->pixelsPerUnit / ref);
    // Overwrites anchorMax, so an element stretched between separate anchors loses that stretch.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = size;
}

void Image::Populate(UIGeometry& g, const UIElement& e, const Canvas& canvas) {
    Vec4 col = DrawColor(e);
    // An invisible image leaves before the next line, so it does not request a pending sprite.
    if (col.a <= 0.f) return;
    if (sprite && sprite->pending) sprite->wanted = true;  // painted before the next frame
    // Without a sprite, or while its region is empty, the white region is drawn in the image's
    // colour.
    const AtlasRegion& region = sprite && sprite->region.w > 0 ? sprite->region : Atlas::Instance().White();
    const Vec4 uv = region.uv;
    const int page = region.page;
    g.Begin(page, e);
    Rect r = e.rect;
    const glm::mat3& m = e.toScreen;
    // Sprite pixels per unit of this canvas.
    float spriteScale = sprite ? (sprite->pixelsPerUnit / canvas.referencePixelsPerUnit()) : 1.f;

    // Shrinks the rectangle around its centre to the sprite's proportions: a 200 by 100 sprite in
    // a 100 by 100 box is drawn 100 by 50, moved up by 25. Sliced and tiled images ignore the
    // setting.
    if (preserveAspect && sprite && sprite->size.x > 0 && sprite->size.y > 0 && (type == Type::Simple || type == Type::Filled)) {
        float ar = sprite->size.x / sprite->size.y;
        if (r.width / std::max(r.height, 1e-6f) > ar) {
            float w = r.height * ar;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            float h = r.width / ar;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }

    if (type == Type::Sliced && sprite && glm::length(sprite->border) > 0.f) {
        Vec4 b = sprite->border / (spriteScale * std::max(pixelsPerUnitMultiplier, 1e-3f));  // l, b, r, t in units
        // When opposite borders do not fit, one factor shrinks all four so the corners keep their
        // shape: borders of 30 and 30 in a width of 40 are scaled by 2/3 to 20 each, leaving no
        // middle column.
        float sx = (b.x + b.z) > r.width ? r.width / (b.x + b.z) : 1.f;
        float sy = (b.y + b.w) > r.height ? r.height / (b.y + b.w) : 1.f;
        float s = std::min(sx, sy);
        b *= s;
        float xs[4] = {r.x, r.x + b.x, r.x + r.width - b.z, r.x + r.width};
        float ys[4] = {r.y, r.y + b.y, r.y + r.height - b.w, r.y + r.height};
        Vec2 ssize = sprite->size;
        // The texture cuts use the unshrunk border, so a reduced corner shows its whole picture
        // instead of a cropped part.
        float us[4] = {0.f, sprite->border.x / ssize.x, 1.f - sprite->border.z / ssize.x, 1.f};
        float vs[4] = {0.f, sprite->border.y / ssize.y, 1.f - sprite->border.w / ssize.y, 1.f};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                if (xs[i + 1] - xs[i] <= 0.f || ys[j + 1] - ys[j] <= 0.f) continue;
                Vec2 u0 = UvAt(uv, {us[i], vs[j]}), u1 = UvAt(uv, {us[i + 1], vs[j + 1]});
                // u0 is the cell's lower left and u1 its upper right; they are reordered to the
                // left, top, right, bottom that Quad expects.
                g.Quad(m, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, Vec4(u0.x, u1.y, u1.x, u0.y), col, page);
            }
        return;
    }

    if (type == Type::Tiled && sprite) {
        Vec2 tile = sprite->size / (spriteScale * std::max(pixelsPerUnitMultiplier, 1e-3f));
        // The lower limit keeps the divisions below away from zero.
        tile = glm::max(tile, Vec2(1e-3f));
        // The small subtraction stops a rounding excess, such as 3.00001 tiles, from adding a
        // sliver of a fourth.
        int nx = int(std::ceil(r.width / tile.x - 1e-4f)), ny = int(std::ceil(r.height / tile.y - 1e-4f));
        // Keep pathological settings bounded: grow the tiles instead of drawing thousands.
        while (nx * ny > 4096) {
            // Each doubling cuts the count to about a quarter: 200 by 200 tiles become 100 by 100,
            // then 50 by 50, which passes.
            tile *= 2.f;
            nx = int(std::ceil(r.width / tile.x)), ny = int(std::ceil(r.height / tile.y));
        }
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) {
                Vec2 p0(r.x + tile.x * float(i), r.y + tile.y * float(j));
                Vec2 p1 = glm::min(p0 + tile, r.max());
                // The last tile is cropped, not squeezed: tiles of 40 in a width of 100 leave 20
                // for the third, which shows half of the sprite.
                Vec2 f = (p1 - p0) / tile;
                Vec2 u0 = UvAt(uv, {0.f, 0.f}), u1 = UvAt(uv, f);
                g.Quad(m, p0, p1, Vec4(u0.x, u1.y, u1.x, u0.y), col, page);
            }
        return;
    }

    if (type == Type::Filled) {
        float amount = std::clamp(fillAmount, 0.f, 1.f);
        if (amount <= 0.f) return;
        if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
            int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
            Vec2 f0(0.f), f1(1.f);
            // Origin 0 fills from the left or bottom, any other value from the right or top: an
            // amount of 0.3 then covers 0.7 to 1. The same fractions cut the texture, so the
            // picture is revealed rather than squashed.
            if (fillOrigin == 0) f1[axis] = amount; else f0[axis] = 1.f - amount;
            Vec2 p0 = r.min() + r.size() * f0, p1 = r.min() + r.size() * f1;
            Vec2 u0 = UvAt(uv, f0), u1 = UvAt(uv, f1);
            g.Quad(m, p0, p1, Vec4(u0.x, u1.y, u1.x, u0.y), col, page);
            return;
        }
        // Radial: a fan from the centre through the rectangle's corners, cut at the fill angle.
        Vec2 c = r.center(), h = r.size() * 0.5f;
        static const Vec2 starts[4] = {{0.f, -1.f}, {1.f, 0.f}, {0.f, 1.f}, {-1.f, 0.f}};
        // Origins 0 to 3 start at the bottom, right, top and left; the double remainder brings
        // negative values into range, -1 becoming 3.
        Vec2 start = starts[((fillOrigin % 4) + 4) % 4];
        float dirSign = fillClockwise ? -1.f : 1.f;  // clockwise on a y-up screen turns negatively
        auto Dir = [&](float a) {
            float ang = dirSign * a;
            return Vec2(start.x * std::cos(ang) - start.y * std::sin(ang), start.x * std::sin(ang) + start.y * std::cos(ang));
        };
        auto Boundary = [&](float a) {
            Vec2 d = Dir(a);
            // The ray ends at whichever side it meets first; 1e9 rules out sides it runs parallel
            // to. With half size 50 by 20 and direction (0.6, 0.8), the distances are 83.3 and 25,
            // so the point is (15, 20) from the centre.
            float tx = std::abs(d.x) > 1e-6f ? h.x / std::abs(d.x) : 1e9f;
            float ty = std::abs(d.y) > 1e-6f ? h.y / std::abs(d.y) : 1e9f;
            return c + d * std::min(tx, ty);
        };
        float end = amount * 2.f * kPi;
        std::vector<float> cuts{0.f, end};
        Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
        for (Vec2 k : corners) {
            // Finds how far the fill travels before it reaches this corner. Without a cut there, a
            // triangle would slice the corner off. A square filled clockwise from the bottom to
            // 0.5 has cuts at 0, 45, 135 and 180 degrees, so three triangles.
            float a = std::atan2(start.x * k.y - start.y * k.x, glm::dot(start, k)) * dirSign;
            if (a < 0.f) a += 2.f * kPi;
            if (a > 0.f && a < end) cuts.push_back(a);
        }
        std::sort(cuts.begin(), cuts.end());
        auto Uv = [&](Vec2 p) { return UvAt(uv, (p - r.min()) / glm::max(r.size(), Vec2(1e-6f))); };
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            if (cuts[i + 1] - cuts[i] < 1e-6f) continue;
            Vec2 a = Boundary(cuts[i]), b = Boundary(cuts[i + 1]);
            g.Triangle(m, c, a, b, Uv(c), Uv(a), Uv(b), col, page);
        }
        return;
    }

    // Simple images end here, as do sliced ones without a border or sprite and tiled ones without
    // a sprite.
    g.Quad(m, r.min(), r.max(), uv, col, page);
}

// ---- Text ----

TextLayout Text::Layout(const Rect& rect, float rasterScale) const {
    TextParams p;
    p.fontSize = fontSize;
    p.pixelsPerUnit = rasterScale;
    p.rectMin = rect.min();
    p.rectSize = rect.size();
    p.alignment = alignment;
    p.wrap = wrap;
    p.lineSpacing = lineSpacing;
    std::u32string s = DecodeUtf8(text);
    TextLayout l = LayoutText(s, GetFont(), p);
    if (bestFit) {
        // Shrinks a unit at a time until the text fits or minFontSize is reached, where it may
        // still overflow. Width counts only without wrapping. The fontSize field itself is
        // unchanged.
        while ((l.size.y > rect.height + 0.5f || (!wrap && l.size.x > rect.width + 0.5f)) && p.fontSize > minFontSize) {
            p.fontSize = std::max(minFontSize, p.fontSize - 1.f);
            l = LayoutText(s, GetFont(), p);
        }
    }
    if (ellipsis && !wrap && l.size.x > rect.width + 0.5f && !s.empty()) {
        // The longest start of the text that fits with the mark after it.
        size_t lo = 0, hi = s.size();
        // The mark alone is the result if not even one character fits beside it.
        TextLayout best = LayoutText(U"\u2026", GetFont(), p);
        while (lo < hi) {
            // Rounding up makes the search finish: with lo 4 and hi 5 it tries 5, whereas rounding
            // down would try 4 forever.
            size_t mid = (lo + hi + 1) / 2;
            std::u32string cut = s.substr(0, mid) + U"\u2026";
            TextLayout t = LayoutText(cut, GetFont(), p);
            if (t.size.x <= rect.width + 0.5f) {
                lo = mid;
                best = std::move(t);
            } else {
                hi = mid - 1;
            }
        }
        l = std::move(best);
    }
    return l;
}

// Measures at the full font size with wrapping off, so only newlines break lines; best fit and the
// ellipsis have no influence.
Vec2 Text::PreferredSize() const {
    Canvas* c = Canvas::RootOf(node());
    float k = c ? c->rasterScale() : 1.f;
    TextParams p;
    p.fontSize = fontSize;
    p.pixelsPerUnit = k;
    p.rectSize = Vec2(1e6f);
    p.wrap = false;
    p.lineSpacing = lineSpacing;
    return LayoutText(DecodeUtf8(text), GetFont(), p).size;
}

void Text::Populate(UIGeometry& g, const UIElement& e, const Canvas& canvas) {
    if (text.empty()) return;
    Vec4 col = DrawColor(e);
    if (col.a <= 0.f) return;
    TextLayout l = Layout(e.rect, canvas.rasterScale());
    auto draw = [&](Vec2 offset, Vec4 c) {
        for (auto& q : l.glyphs) {
            // Called for each glyph because neighbouring glyphs may lie on different atlas pages.
            g.Begin(q.page, e);
            g.Quad(e.toScreen, q.min + offset, q.max + offset, q.uv, c, q.page);
        }
    };
    // The outline is four copies shifted diagonally, drawn first so the text covers their middle.
    // Its alpha is multiplied by the text's, so both fade together.
    if (outlineWidth > 0.f && outlineColor.a > 0.f) {
        Vec4 oc = V(outlineColor);
        oc.a *= col.a;
        float w = outlineWidth;
        for (Vec2 o : {Vec2(-w, -w), Vec2(w, -w), Vec2(w, w), Vec2(-w, w)}) draw(o, oc);
    }
    draw(Vec2(0.f), col);
}

}  // namespace engine::ui
