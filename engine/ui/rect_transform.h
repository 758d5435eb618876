#pragma once
// The placement of a UI element inside its parent, in reference units: anchors (fractions of
// the parent's rectangle), pivot (a fraction of its own), anchored position (pivot relative
// to the anchors) and size delta. The node's local scale and z rotation also apply; its
// active flag hides the element and its children. Children draw after (over) their parent,
// siblings in order.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine::ui {

struct Rect {
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool Overlaps(const Rect& o) const { return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height; }
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.f, 0.f};
    Vec2 sizeDelta{100.f, 100.f};
    // Set by scroll-list occlusion: a culled element and its children are neither drawn nor hit.
    bool culled = false;

    // Helpers for the usual set-ups.
    RectTransform& SetAnchors(Vec2 min, Vec2 max) { anchorMin = min; anchorMax = max; return *this; }
    RectTransform& SetAnchor(Vec2 a) { anchorMin = anchorMax = a; return *this; }
    RectTransform& SetPivot(Vec2 p) { pivot = p; return *this; }
    RectTransform& SetPosition(Vec2 p) { anchoredPosition = p; return *this; }
    RectTransform& SetSize(Vec2 s) { sizeDelta = s; return *this; }
    // Fills the parent (anchors 0..1, no size delta, centred pivot) with an optional inset.
    RectTransform& Stretch(float inset = 0.f);

    // The element's rectangle in its own space (relative to its pivot), in units.
    Rect rect() const;
    Vec2 size() const { return rect().size(); }
    // Where the pivot sits in the parent's space, and the parent's rectangle.
    Vec2 PivotInParent(const Rect& parentRect) const;
    Rect ParentRect() const;

    // The element's corners in screen pixels (bottom-left, top-left, top-right, bottom-right),
    // for elements of a screen-space canvas.
    void GetScreenCorners(Vec2 out[4]) const;
    // The axis-aligned screen rectangle around the element (pixels).
    Rect ScreenRect() const;
    // A screen pixel in the element's own space (units, relative to the pivot).
    Vec2 ScreenToLocal(Vec2 screen) const;
    // The matrix from this element's space to screen pixels (or canvas space for world canvases).
    glm::mat3 LocalToScreen() const;
    // This element's own transform in its parent's space.
    glm::mat3 LocalMatrix(const Rect& parentRect) const;

    // The node's RectTransform, added when missing.
    static RectTransform* Of(Node* node);
};

}  // namespace engine::ui
