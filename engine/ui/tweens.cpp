/*
 * Starts tweens on the manager of the component's scene, mostly by handing it a getter and a
 * setter for one property, plus the target, end value, duration and node. The lambdas capture raw
 * component pointers, so they may run only while the component lives.
 */
#include "engine/ui/tweens.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"

namespace engine::ui {

namespace {
// The component must already be on a node within a scene, as neither pointer is checked.
TweenManager& T(Component* c) { return c->node()->scene()->tweens(); }
}

TweenPtr TweenAnchorPos(RectTransform* rt, Vec2 to, float d) {
    return T(rt).Vec2To(rt, [rt] { return rt->anchoredPosition; }, [rt](Vec2 v) { rt->anchoredPosition = v; }, to, d, rt->node());
}

// Writes x alone, so it can run beside a tween of y.
TweenPtr TweenAnchorPosX(RectTransform* rt, float to, float d) {
    return T(rt).Float(rt, [rt] { return rt->anchoredPosition.x; }, [rt](float v) { rt->anchoredPosition.x = v; }, to, d, rt->node());
}

TweenPtr TweenAnchorPosY(RectTransform* rt, float to, float d) {
    return T(rt).Float(rt, [rt] { return rt->anchoredPosition.y; }, [rt](float v) { rt->anchoredPosition.y = v; }, to, d, rt->node());
}

TweenPtr TweenSize(RectTransform* rt, Vec2 to, float d) {
    return T(rt).Vec2To(rt, [rt] { return rt->sizeDelta; }, [rt](Vec2 v) { rt->sizeDelta = v; }, to, d, rt->node());
}

TweenPtr TweenScale(RectTransform* rt, Vec3 to, float d) { return T(rt).Scale(rt->node(), to, d); }

TweenPtr TweenColor(Graphic* g, Color to, float d) {
    return T(g).ColorTo(g, [g] { return g->color; }, [g](Color c) { g->color = c; }, to, d, g->node());
}

TweenPtr TweenAlpha(Graphic* g, float to, float d) {
    return T(g).Float(g, [g] { return g->color.a; }, [g](float a) { g->color.a = a; }, to, d, g->node());
}

// Setting through SetFillAmount keeps the value within 0 to 1, even for a target outside that
// range.
TweenPtr TweenFill(Image* img, float to, float d) {
    return T(img).Float(img, [img] { return img->fillAmount; }, [img](float f) { img->SetFillAmount(f); }, to, d, img->node());
}

}  // namespace engine::ui
