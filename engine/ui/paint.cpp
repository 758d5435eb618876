/*
 * Paints UI pictures by measuring each pixel's signed distance to a shape and turning it into
 * coverage, fill, outline and shadow. The shape functions build a distance function, inset to
 * leave a margin, and hand it to Render, which shares the rows out between threads running
 * RenderRows. Closed icons go through ToPixels and PolygonSdf, line icons through Strokes. Glyph
 * and Glow bypass all this and write their pixels straight into a bitmap.
 */
#include "engine/ui/paint.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "engine/ui/font.h"

namespace engine::ui::paint {

namespace {

using Sdf = std::function<float(Vec2)>;  // signed distance in pixels, negative inside

// Source-over blending with straight alpha. Colours are divided by the resulting alpha, so zero
// must return early. A half-opaque src over alpha 0.35 gives 0.5 + 0.35 * 0.5 = 0.675.
Color Over(Color dst, Color src) {
    float a = src.a + dst.a * (1.f - src.a);
    if (a <= 0.f) return {0, 0, 0, 0};
    auto ch = [&](float s, float d) { return (s * src.a + d * dst.a * (1.f - src.a)) / a; };
    return {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), a};
}

// Paints the shape: gradient fill, outline band inside the edge, optional drop shadow.
void RenderRows(Bitmap& img, int y0, int y1, const Sdf& sdf, const Style& s) {
    for (int y = y0; y < y1; ++y) {
        float ty = img.height > 1 ? float(y) / float(img.height - 1) : 0.f;  // 0 top
        Color fill = Color::Lerp(s.top, s.bottom, ty);
        // Gloss fades out towards mid-height: with gloss 0.6 the top row moves 0.3 of the way to
        // white.
        if (s.gloss > 0.f && ty < 0.5f) fill = Color::Lerp(fill, Color(1, 1, 1, fill.a), s.gloss * (0.5f - ty));
        for (int x = 0; x < img.width; ++x) {
            Vec2 p(float(x) + 0.5f, float(y) + 0.5f);
            Color out{0, 0, 0, 0};
            if (s.shadow.a > 0.f && s.shadowOffset > 0.f) {
                // Sampling the shape shadowOffset pixels higher makes its copy appear that much
                // lower, since y grows downwards here.
                float ds = sdf(p - Vec2(0.f, s.shadowOffset));
                float a = std::clamp(0.5f - ds, 0.f, 1.f);
                out = Color(s.shadow.r, s.shadow.g, s.shadow.b, s.shadow.a * a);
            }
            float d = sdf(p);
            // A one-pixel ramp smooths the edge: distance -0.5 gives full cover, 0 half and 0.5
            // none.
            float cover = std::clamp(0.5f - d, 0.f, 1.f);
            if (cover > 0.f) {
                Color c = fill;
                if (s.outlineWidth > 0.f) {
                    // The band lies inside the edge, so an outline does not enlarge the shape.
                    // With width 3, t rises from 0 at d = -3.5 to 1 at d = -2.5.
                    float t = std::clamp(d + s.outlineWidth + 0.5f, 0.f, 1.f);
                    c = Color::Lerp(fill, s.outline, t);
                }
                c.a *= cover;
                out = Over(out, c);
            }
            uint8_t* px = img.at(x, y);
            px[0] = uint8_t(std::clamp(out.r, 0.f, 1.f) * 255.f + 0.5f);
            px[1] = uint8_t(std::clamp(out.g, 0.f, 1.f) * 255.f + 0.5f);
            px[2] = uint8_t(std::clamp(out.b, 0.f, 1.f) * 255.f + 0.5f);
            px[3] = uint8_t(std::clamp(out.a, 0.f, 1.f) * 255.f + 0.5f);
        }
    }
}

// Paints the shape: gradient fill, outline band inside the edge, optional drop shadow. Large
// pictures are painted in bands on several threads (each pixel depends only on the shape).
Bitmap Render(int w, int h, const Sdf& sdf, const Style& s) {
    Bitmap img(std::max(1, w), std::max(1, h));
    constexpr int kPixelsPerBand = 64 * 64;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    // A 64x64 icon stays on the calling thread, while 128x128 asks for 4 bands if there are enough
    // cores.
    const int bands = std::clamp(img.width * img.height / kPixelsPerBand, 1, std::min(cores, 8));
    if (bands == 1) {
        RenderRows(img, 0, img.height, sdf, s);
        return img;
    }
    std::vector<std::future<void>> jobs;
    // Rounding up leaves no row over, but late bands can be short or empty: 9 rows in 8 bands
    // makes 2 rows each, so bands 5 to 7 start past the end and are skipped.
    const int rows = (img.height + bands - 1) / bands;
    for (int b = 1; b < bands; ++b) {
        int y0 = b * rows, y1 = std::min(img.height, y0 + rows);
        if (y0 < y1) jobs.push_back(std::async(std::launch::async, [&img, y0, y1, &sdf, &s] { RenderRows(img, y0, y1, sdf, s); }));
    }
    RenderRows(img, 0, std::min(img.height, rows), sdf, s);
    // The jobs refer to img, sdf and s, so they must finish before the return; get also rethrows
    // their exceptions. As bands call sdf concurrently, it must not modify shared state.
    for (auto& j : jobs) j.get();
    return img;
}

// Clamping the projection to the ends gives strokes their round caps. The 1e-9 floor avoids a zero
// divisor when a equals b.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-9f), 0.f, 1.f);
    return glm::length(p - (a + ab * t));
}

// Distance to the nearest edge, with the sign from even-odd crossings. j starts at the last point,
// so the outline closes itself. An empty list returns 1e9, far outside.
float PolygonSdf(Vec2 p, const std::vector<Vec2>& pts) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        d = std::min(d, SegmentDistance(p, pts[j], pts[i]));
        if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
            p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
            inside = !inside;
    }
    return inside ? -d : d;
}

// Unit coordinates (-1..1, y up) to pixels of a size x size square with a margin.
std::vector<Vec2> ToPixels(const std::vector<Vec2>& unit, int size, float margin) {
    std::vector<Vec2> out;
    // With size 64 and margin 1.5, r is 30.5 and unit point (0, 0.9) lands at (32, 4.55), y being
    // flipped.
    float half = float(size) * 0.5f, r = half - margin;
    for (auto u : unit) out.push_back({half + u.x * r, half - u.y * r});
    return out;
}

float Margin(const Style& s) { return 1.5f + s.shadowOffset; }

}  // namespace

// The body sits above the middle to make room for its shadow. For 64x68 with offset 4, m is 4.5,
// the centre (32, 32) and half 27.5, so the body ends at y 59.5 and the shadow at 63.5. Too large
// a radius is cut to the shorter half side.
Bitmap RoundedRect(int w, int h, float radius, const Style& s) {
    float m = Margin(s) - 1.f;
    Vec2 c(float(w) * 0.5f, (float(h) - s.shadowOffset) * 0.5f);
    Vec2 half(float(w) * 0.5f - m, (float(h) - s.shadowOffset) * 0.5f - m);
    float r = std::min({radius, half.x, half.y});
    return Render(w, h, [=](Vec2 p) {
        Vec2 q = glm::abs(p - c) - half + Vec2(r);
        return glm::length(glm::max(q, Vec2(0.f))) + std::min(std::max(q.x, q.y), 0.f) - r;
    }, s);
}

Bitmap Circle(int d, const Style& s) {
    float r = float(d) * 0.5f - Margin(s);
    Vec2 c(float(d) * 0.5f, float(d) * 0.5f - s.shadowOffset * 0.5f);
    return Render(d, d, [=](Vec2 p) { return glm::length(p - c) - r; }, s);
}

Bitmap Ring(int d, float thickness, const Style& s) {
    // r is the middle line of the band, so the outer edge still keeps the full margin.
    float r = float(d) * 0.5f - Margin(s) - thickness * 0.5f;
    Vec2 c(float(d) * 0.5f);
    return Render(d, d, [=](Vec2 p) { return std::abs(glm::length(p - c) - r) - thickness * 0.5f; }, s);
}

Bitmap Polygon(int size, const std::vector<Vec2>& points, const Style& s) {
    auto px = ToPixels(points, size, Margin(s));
    return Render(size, size, [px](Vec2 p) { return PolygonSdf(p, px); }, s);
}

// Tips of radius 1 alternate with notches of radius inner, starting at the top: 5 points give 10
// corners, 36 degrees apart.
Bitmap Star(int size, int points, float inner, const Style& s) {
    std::vector<Vec2> pts;
    points = std::max(3, points);
    for (int i = 0; i < points * 2; ++i) {
        float a = 3.14159265f * 0.5f + 3.14159265f * float(i) / float(points);
        float r = (i % 2 == 0) ? 1.f : inner;
        pts.push_back({r * std::cos(a), r * std::sin(a) - 0.05f});
    }
    return Polygon(size, pts, s);
}

Bitmap Arrow(int size, const Style& s) {
    return Polygon(size, {{-0.9f, 0.3f}, {0.1f, 0.3f}, {0.1f, 0.8f}, {0.95f, 0.f}, {0.1f, -0.8f}, {0.1f, -0.3f}, {-0.9f, -0.3f}}, s);
}

Bitmap Triangle(int size, const Style& s) { return Polygon(size, {{0.f, 0.9f}, {0.9f, -0.75f}, {-0.9f, -0.75f}}, s); }

Bitmap Marker(int size, const Style& s) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= 24; ++i) {
        // The arc runs 0.35 radians past a half circle at both ends, before the outline closes
        // through the tip.
        float a = -0.35f + (3.14159265f + 0.7f) * float(i) / 24.f;
        pts.push_back({0.6f * std::cos(a), 0.3f + 0.6f * std::sin(a)});
    }
    pts.push_back({0.f, -0.95f});
    return Polygon(size, pts, s);
}

Bitmap Heart(int size, const Style& s) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 64; ++i) {
        float t = 6.2831853f * float(i) / 64.f;
        float x = 16.f * std::pow(std::sin(t), 3.f);
        float y = 13.f * std::cos(t) - 5.f * std::cos(2 * t) - 2.f * std::cos(3 * t) - std::cos(4 * t);
        // Dividing by 17 fits the curve to unit space: its lowest y, -17 at half a turn, becomes
        // -0.9 after the shift.
        pts.push_back({x / 17.f, y / 17.f + 0.1f});
    }
    return Polygon(size, pts, s);
}

Bitmap Strokes(int size, const std::vector<std::vector<Vec2>>& lines, float thickness, const Style& s) {
    std::vector<std::vector<Vec2>> px;
    // Points lie on the stroke's middle line, so half the thickness joins the margin to keep the
    // caps inside the bitmap.
    for (auto& l : lines) px.push_back(ToPixels(l, size, Margin(s) + thickness * 0.5f));
    return Render(size, size, [px, thickness](Vec2 p) {
        float d = 1e9f;
        for (auto& l : px)
            for (size_t i = 0; i + 1 < l.size(); ++i) d = std::min(d, SegmentDistance(p, l[i], l[i + 1]));
        return d - thickness * 0.5f;
    }, s);
}

Bitmap Check(int size, float t, const Style& s) { return Strokes(size, {{{-0.8f, 0.f}, {-0.25f, -0.6f}, {0.85f, 0.7f}}}, t, s); }
Bitmap Cross(int size, float t, const Style& s) {
    return Strokes(size, {{{-0.8f, -0.8f}, {0.8f, 0.8f}}, {{-0.8f, 0.8f}, {0.8f, -0.8f}}}, t, s);
}
Bitmap Plus(int size, float t, const Style& s) { return Strokes(size, {{{-0.85f, 0.f}, {0.85f, 0.f}}, {{0.f, -0.85f}, {0.f, 0.85f}}}, t, s); }

Bitmap Glyph(char32_t cp, int size, Color color, bool bold) {
    Bitmap img(size, size);
    Font& f = Font::Get(bold);
    GlyphBitmap g = f.Rasterize(cp, int(float(size) * 0.8f));
    // The offsets turn negative when the glyph is larger than the picture; the bounds test below
    // then crops it evenly.
    int ox = (size - g.width) / 2, oy = (size - g.height) / 2;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            int dx = ox + x, dy = oy + y;
            if (dx < 0 || dy < 0 || dx >= size || dy >= size) continue;
            uint8_t* px = img.at(dx, dy);
            px[0] = uint8_t(color.r * 255.f);
            px[1] = uint8_t(color.g * 255.f);
            px[2] = uint8_t(color.b * 255.f);
            px[3] = uint8_t(float(g.alpha[size_t(y * g.width + x)]) * color.a);
        }
    return img;
}

Bitmap Glow(int d, Color color) {
    Bitmap img(d, d);
    float r = float(d) * 0.5f;
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d; ++x) {
            // t is squared for alpha, so halfway out it is a quarter. Corners lie beyond the
            // radius and clamp to 0.
            float t = std::clamp(1.f - glm::length(Vec2(float(x) + 0.5f - r, float(y) + 0.5f - r)) / r, 0.f, 1.f);
            uint8_t* px = img.at(x, y);
            px[0] = uint8_t(color.r * 255.f);
            px[1] = uint8_t(color.g * 255.f);
            px[2] = uint8_t(color.b * 255.f);
            px[3] = uint8_t(t * t * color.a * 255.f);
        }
    return img;
}

}  // namespace engine::ui::paint
