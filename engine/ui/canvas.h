#pragma once
// Canvases: the roots of UI trees. A screen-space canvas covers the screen; its scaler maps
// reference units to pixels for any window size. A world-space canvas is a rectangle in the
// 3D scene (health bars), drawn with depth after the scene's meshes.
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// The layout scaler: with ScaleWithScreenSize the reference resolution is matched to the
// screen by width (match 0), height (match 1) or a logarithmic blend in between.
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{720.f, 1280.f};
    float matchWidthOrHeight = 0.f;
    float scaleFactor = 1.f;             // ConstantPixelSize
    float referencePixelsPerUnit = 100.f;
    // Screen pixels per reference unit for a screen of this size.
    float ScaleFor(Vec2 screen) const;
};

// Fades and disables a subtree: alpha multiplies, interactable and blocksRaycasts pass down.
class CanvasGroup : public Component {
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Clips the element's children to its rectangle (scroll list viewports).
class RectMask2D : public Component {};

// One element of a laid-out canvas, in drawing order.
struct UIElement {
    Node* node = nullptr;
    RectTransform* rt = nullptr;
    glm::mat3 toScreen{1.f};  // element space -> screen pixels (or canvas space, world canvases)
    Rect rect;                // element space
    Rect clip;                // screen pixels
    bool clipped = false;
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;          // higher draws later (on top)
    float worldPixelsPerUnit = 3.f;  // glyph raster density of a world canvas
    // A screen-space layer that only shades the 3D image (a tint, a darkened rim) and lies under
    // every other screen canvas: when the renderer draws the scene at a reduced size, this layer is
    // drawn into that image before it is scaled up, which spares a full-screen blend at full size.
    bool overScene = false;

    // Screen pixels per unit (1 for world canvases, whose units are the node's local units).
    float scaleFactor() const;
    Vec2 screenSize() const;
    // The canvas rectangle in units (the whole screen for screen-space canvases).
    Rect rootRect() const;
    glm::mat3 RootToScreen() const;
    // Glyph raster pixels per unit.
    float rasterScale() const { return renderMode == RenderMode::WorldSpace ? worldPixelsPerUnit : scaleFactor(); }
    float referencePixelsPerUnit() const;
    // Lays the canvas out: every visible element, parents before children.
    void Collect(std::vector<UIElement>& out) const;

    // The root canvas above (or on) a node: the outermost Canvas, nullptr when none.
    static Canvas* RootOf(const Node* node);
};

}  // namespace engine::ui
