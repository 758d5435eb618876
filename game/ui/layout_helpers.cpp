#include "game/ui/layout_helpers.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"

float ScreenRatio(float baseWidth, float baseHeight, float screenWidth, float screenHeight) {
    if (screenWidth <= 0.f || screenHeight <= 0.f || baseWidth <= 0.f) return 1.f;
    return (baseHeight / screenHeight) / (baseWidth / screenWidth);
}

static float RatioOf(engine::Node* n, float bw, float bh) {
    auto& screen = engine::Screen::Of(*n->scene());
    return ScreenRatio(bw, bh, float(screen.width), float(screen.height));
}

static float MatchFor(float screenRatio) { return screenRatio >= 1.f ? 1.f : 0.f; }

void ScaleUI::OnAwake() {
    auto* s = node()->GetComponent<engine::ui::CanvasScaler>();
    if (!s) return;
    ratio = MatchFor(RatioOf(node(), baseWidth, baseHeight));
    s->matchWidthOrHeight = ratio;
}

void ScalerUI::OnAwake() {
    scaler = node()->GetComponent<engine::ui::CanvasScaler>();
    if (!scaler) return;
    ratio = MatchFor(RatioOf(node(), baseWidth, baseHeight));
    scaler->matchWidthOrHeight = ratio;
}

void ObjScaler::OnAwake() {
    ratio = RatioOf(node(), baseWidth, baseHeight);
    node()->SetLocalScale(currentScale * ratio);
}

namespace HelperDev {

void CanvasScaler::OnAwake() {
    ratio = RatioOf(node(), baseWidth, baseHeight);
    ratioChild = ratio != 0.f ? 1.f / ratio : 0.f;
    step = std::fabs(ratio - ratioChild);
    node()->SetLocalScale(currentScale * ratio);
}

void CanvasScaler::OnUpdate() {
    if (match <= 0.f || match == oldMatch) return;
    oldMatch = match;
    float s = std::clamp(ratio - step * match, 0.f, 1.f);
    for (auto& c : node()->children()) c->SetLocalScale(currentScale * s);
}

}  // namespace HelperDev
