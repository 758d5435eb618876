#pragma once
// Procedural pictures: rounded panels and buttons with gradients and outlines, markers and
// simple vector icons, all anti-aliased.
#include <vector>

#include "engine/core/math.h"
#include "engine/render/image.h"

namespace engine::ui::paint {

struct Style {
    Color top{1.f, 1.f, 1.f, 1.f};     // fill at the top edge
    Color bottom{1.f, 1.f, 1.f, 1.f};  // fill at the bottom edge
    Color outline{0.f, 0.f, 0.f, 0.f};
    float outlineWidth = 0.f;          // pixels
    float gloss = 0.f;                 // 0..1 lighter upper half
    Color shadow{0.f, 0.f, 0.f, 0.f};  // drop shadow below the shape
    float shadowOffset = 0.f;          // pixels
};
inline Style Solid(Color c) { return {c, c}; }
inline Style Gradient(Color top, Color bottom, Color outline = {0, 0, 0, 0}, float outlineWidth = 0.f) {
    return {top, bottom, outline, outlineWidth};
}

Bitmap RoundedRect(int w, int h, float radius, const Style& s);
Bitmap Circle(int diameter, const Style& s);
Bitmap Ring(int diameter, float thickness, const Style& s);
// A closed polygon given in unit coordinates (-1..1, y up) scaled into a size x size square.
Bitmap Polygon(int size, const std::vector<Vec2>& points, const Style& s);
Bitmap Star(int size, int points, float innerRatio, const Style& s);
Bitmap Arrow(int size, const Style& s);     // pointing right
Bitmap Triangle(int size, const Style& s);  // pointing up
Bitmap Marker(int size, const Style& s);    // a map pin
Bitmap Heart(int size, const Style& s);
// Strokes through unit-coordinate polylines with round caps, thickness in pixels.
Bitmap Strokes(int size, const std::vector<std::vector<Vec2>>& lines, float thickness, const Style& s);
Bitmap Check(int size, float thickness, const Style& s);
Bitmap Cross(int size, float thickness, const Style& s);
Bitmap Plus(int size, float thickness, const Style& s);
// A glyph of the bundled font (symbols such as U+2605 or U+2665) as a picture.
Bitmap Glyph(char32_t codepoint, int size, Color color, bool bold = false);
// A radial glow: opaque centre fading to transparent.
Bitmap Glow(int diameter, Color color);

}  // namespace engine::ui::paint
