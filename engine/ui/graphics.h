#pragma once
// Drawable UI elements: images (sprite or plain colour; simple, nine-sliced, tiled or filled
// including radial fill) and text.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/sprite.h"

namespace engine::ui {

struct UIVertex {
    Vec3 position;  // screen pixels (z 0), or canvas space for world canvases
    Vec2 uv;
    Vec4 color;
    float page = 0.f;  // the atlas page `uv` is on
};

struct UIDrawCmd {
    int page = 0;
    Rect clip;
    bool clipped = false;
    uint32_t first = 0, count = 0;  // indices
};

// Triangles of a canvas, batched by atlas page and clip rectangle.
struct UIGeometry {
    std::vector<UIVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UIDrawCmd> cmds;

    void Clear() { vertices.clear(); indices.clear(); cmds.clear(); }
    // Element-space points are moved to screen space by `m`.
    void Quad(const glm::mat3& m, Vec2 p0, Vec2 p1, Vec4 uv, Vec4 color, int page);  // axis-aligned in element space
    void Triangle(const glm::mat3& m, Vec2 a, Vec2 b, Vec2 c, Vec2 ua, Vec2 ub, Vec2 uc, Vec4 color, int page);
    void Begin(int page, const UIElement& e);  // starts or continues a batch
private:
    uint32_t Vert(const glm::mat3& m, Vec2 p, Vec2 uv, Vec4 color, int page);
};

class Graphic : public Component {
public:
    Color color{1.f, 1.f, 1.f, 1.f};
    bool raycastTarget = true;
    Color tint{1.f, 1.f, 1.f, 1.f};  // set by a selectable (normal, pressed, disabled look)

    void SetColor(Color c) { color = c; }
    // Appends this graphic's triangles for the laid-out element.
    virtual void Populate(UIGeometry& g, const UIElement& e, const Canvas& canvas) = 0;
    Vec4 DrawColor(const UIElement& e) const;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Radial origins: 0 bottom, 1 right, 2 top, 3 left. Horizontal: 0 left, 1 right.
    // Vertical: 0 bottom, 1 top.
    SpritePtr sprite;  // none: a plain colour rectangle
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1.f;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float pixelsPerUnitMultiplier = 1.f;  // tiled and sliced: more pixels per unit, smaller tiles
    bool preserveAspect = false;

    void SetSprite(SpritePtr s) { sprite = std::move(s); }
    void SetFillAmount(float f) { fillAmount = f < 0.f ? 0.f : (f > 1.f ? 1.f : f); }
    // Sizes the element to the sprite's pixel size (in units).
    void SetNativeSize();
    void Populate(UIGeometry& g, const UIElement& e, const Canvas& canvas) override;
};

class Text : public Graphic {
public:
    std::string text;
    float fontSize = 28.f;          // units
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;               // wrap at the rectangle's width; false: one line per \n
    float lineSpacing = 1.f;
    bool bestFit = false;           // shrink down to minFontSize until the text fits
    float minFontSize = 10.f;
    bool ellipsis = false;          // without wrap: a line wider than the rectangle is cut to fit, ending in "…"
    Color outlineColor{0.f, 0.f, 0.f, 0.f};
    float outlineWidth = 0.f;       // units
    Font* font = nullptr;           // none: the bundled regular or bold face

    Text() { color = Color(0.2f, 0.2f, 0.2f, 1.f); raycastTarget = false; }
    void SetText(std::string t) { text = std::move(t); }
    Font& GetFont() const { return font ? *font : Font::Get(bold); }
    // Width and height the text needs on one line per \n (units).
    Vec2 PreferredSize() const;
    // Layout of the text inside the element's rectangle.
    TextLayout Layout(const Rect& rect, float rasterScale) const;
    void Populate(UIGeometry& g, const UIElement& e, const Canvas& canvas) override;
};

}  // namespace engine::ui
