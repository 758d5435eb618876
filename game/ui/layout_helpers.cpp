/*
 * Fits canvases and objects to the screen's shape and derives draw orders from positions.
 * ScreenRatio is the common base: the canvas components turn it into a width or height match and
 * repeat that after a resize, while ObjScaler and HelperDev::CanvasScaler read it once, on awake,
 * and multiply it into a scale. LayerSorter is independent of the ratio and works on a countdown.
 */
#include "game/ui/layout_helpers.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/screen.h"
#include "engine/render/components.h"
#include "engine/ui/builder.h"
#include "engine/ui/canvas.h"

float ScreenRatio(float baseWidth, float baseHeight, float screenWidth, float screenHeight) {
    // A size of zero or less gives the neutral ratio 1 instead of a division by zero. Example:
    // base 720 x 1280 on a 1920 x 1080 screen gives 1.185 / 0.375, about 3.16.
    if (screenWidth <= 0.f || screenHeight <= 0.f || baseWidth <= 0.f) return 1.f;
    return (baseHeight / screenHeight) / (baseWidth / screenWidth);
}

engine::ui::Canvas* CreateScaledCanvas(engine::Scene& scene, const std::string& name, engine::Node* parent, engine::Vec2 reference) {
    engine::ui::Canvas* canvas = engine::ui::CreateCanvas(scene, name, reference, 0.f, parent);
    auto* fit = canvas->node()->AddComponent<ScaleUI>();
    // Replaces ScaleUI's landscape defaults of 1280 x 720, which would judge a portrait layout by
    // the wrong ratio.
    fit->baseWidth = reference.x;
    fit->baseHeight = reference.y;
    return canvas;
}

static float RatioOf(engine::Node* n, float bw, float bh) {
    auto& screen = engine::Screen::Of(*n->scene());
    return ScreenRatio(bw, bh, float(screen.width), float(screen.height));
}

static float MatchFor(float screenRatio) { return screenRatio >= 1.f ? 1.f : 0.f; }

// Sets the scaler's match for the screen; remembers the size it was made for.
static float Fit(engine::Node* n, engine::ui::CanvasScaler* s, float bw, float bh, engine::Vec2& seen) {
    auto& screen = engine::Screen::Of(*n->scene());
    seen = engine::Vec2(float(screen.width), float(screen.height));
    float m = MatchFor(ScreenRatio(bw, bh, seen.x, seen.y));
    s->matchWidthOrHeight = m;
    return m;
}

static bool Resized(engine::Node* n, engine::Vec2 seen) {
    auto& screen = engine::Screen::Of(*n->scene());
    // Exact comparison works because both sides come from the same conversion to float.
    return float(screen.width) != seen.x || float(screen.height) != seen.y;
}

void ScaleUI::OnAwake() {
    if (auto* s = node()->GetComponent<engine::ui::CanvasScaler>()) ratio = Fit(node(), s, baseWidth, baseHeight, seen_);
}

void ScaleUI::OnUpdate() {
    if (!Resized(node(), seen_)) return;
    // With no scaler on the node, seen_ stays unchanged, so the lookup repeats each frame and a
    // scaler added later is still fitted. ScalerUI differs: it looks up its scaler once, on awake.
    if (auto* s = node()->GetComponent<engine::ui::CanvasScaler>()) ratio = Fit(node(), s, baseWidth, baseHeight, seen_);
}

void ScalerUI::OnAwake() {
    scaler = node()->GetComponent<engine::ui::CanvasScaler>();
    if (scaler) ratio = Fit(node(), scaler, baseWidth, baseHeight, seen_);
}

void ScalerUI::OnUpdate() {
    if (scaler && Resized(node(), seen_)) ratio = Fit(node(), scaler, baseWidth, baseHeight, seen_);
}

void ObjScaler::OnAwake() {
    ratio = RatioOf(node(), baseWidth, baseHeight);
    node()->SetLocalScale(currentScale * ratio);
}

namespace HelperDev {

void CanvasScaler::OnAwake() {
    ratio = RatioOf(node(), baseWidth, baseHeight);
    ratioChild = ratio != 0.f ? 1.f / ratio : 0.f;
    // The distance from the ratio to its reciprocal. With ratio 2 it is 1.5, so match 1 scales the
    // children by 0.5 and cancels the node's own 2; match 0.5 gives 1.25, clamped to 1.
    step = std::fabs(ratio - ratioChild);
    node()->SetLocalScale(currentScale * ratio);
}

void CanvasScaler::OnUpdate() {
    // Going back to 0 leaves the children at their last scale, and children added later wait for
    // the next change of match.
    if (match <= 0.f || match == oldMatch) return;
    oldMatch = match;
    float s = std::clamp(ratio - step * match, 0.f, 1.f);
    for (auto& c : node()->children()) c->SetLocalScale(currentScale * s);
}

}  // namespace HelperDev

void LayerSorter::OnAwake() { _renderer = node()->GetComponent<engine::MeshRenderer>(); }

void LayerSorter::OnStart() {
    // Must come before the switch-off, or a run-once sorter would have no order. _timeLeft starts
    // at 0, so this call computes at once.
    UpdateSortOrder();
    if (_runOnlyOnce) SetEnabled(false);
}

void LayerSorter::UpdateSortOrder() {
    _timeLeft -= node()->scene()->time.deltaTime;
    if (_timeLeft > 0.f) return;
    _timeLeft = _updateFrequency;
    engine::Vec3 p = node()->position();
    engine::Vec2 origin(p.x, p.y);
    // Without a renderer, or with Pivot, the node's own position counts; otherwise the middle of
    // the chosen edge of its bounds.
    if (_renderer) {
        engine::Bounds b = _renderer->worldBounds();
        engine::Vec2 c(b.center.x, b.center.y), h(b.extents.x, b.extents.y);
        switch (_sortingSelector) {
        case SortingOrigin::Bottom: origin = {c.x, c.y - h.y}; break;
        case SortingOrigin::Top: origin = {c.x, c.y + h.y}; break;
        case SortingOrigin::Left: origin = {c.x - h.x, c.y}; break;
        case SortingOrigin::Right: origin = {c.x + h.x, c.y}; break;
        default: break;
        }
    }
    float v = _sortingAxis == SortingAxis::Y ? origin.y : origin.x;
    float precision = _precision != 0.f ? _precision : 1.f;
    // The cast cuts toward zero. With origin order 2, offset 0 and precision 1, y = -3.5 gives 5
    // and y = 1.5 gives 0. A smaller precision spreads objects further apart: 0.5 turns -3.5 into
    // 9.
    sortingOrder = int(float(_originOrder) - v / precision + float(_offset));
    if (isCanvas && canvas) canvas->sortingOrder = sortingOrder;
}
