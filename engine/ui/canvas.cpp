/*
 * Turns anchors, pivots, offsets and scales into rectangles and into matrices that take element
 * space to screen pixels. An element's space has its pivot at the origin, and its matrix is its
 * parent's times its own, up to the root canvas, which supplies the first rectangle and matrix.
 * RectTransform climbs the parents for one element on request, while Canvas::Collect walks down
 * once and hands the results to the children. Both use the same size formula, so a change to one
 * belongs in the other too.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/platform/screen.h"

namespace engine::ui {

namespace {
glm::mat3 Translate(Vec2 t) { glm::mat3 m(1.f); m[2] = glm::vec3(t, 1.f); return m; }
glm::mat3 Scale(Vec2 s) { glm::mat3 m(1.f); m[0][0] = s.x; m[1][1] = s.y; return m; }
// glm matrices are indexed column first, so m[0] is where the x axis goes: at 90 degrees (1, 0)
// becomes (0, 1).
glm::mat3 Rotate(float deg) {
    float r = glm::radians(deg), c = std::cos(r), s = std::sin(r);
    glm::mat3 m(1.f);
    m[0][0] = c; m[0][1] = s; m[1][0] = -s; m[1][1] = c;
    return m;
}
Vec2 Apply(const glm::mat3& m, Vec2 p) { return Vec2(m * glm::vec3(p, 1.f)); }

// The upright box around the four corners, needed because a rotated rectangle is no longer
// upright: a 100 x 100 square at 45 degrees gives a box about 141 wide.
Rect ScreenBox(const glm::mat3& m, const Rect& r) {
    Vec2 a = Apply(m, r.min()), b = Apply(m, Vec2(r.x + r.width, r.y)), c = Apply(m, r.max()), d = Apply(m, Vec2(r.x, r.y + r.height));
    Vec2 mn = glm::min(glm::min(a, b), glm::min(c, d)), mx = glm::max(glm::max(a, b), glm::max(c, d));
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}
Rect Intersect(const Rect& a, const Rect& b) {
    Vec2 mn = glm::max(a.min(), b.min()), mx = glm::min(a.max(), b.max());
    return {mn.x, mn.y, std::max(0.f, mx.x - mn.x), std::max(0.f, mx.y - mn.y)};
}
}  // namespace

// ---- CanvasScaler ----

float CanvasScaler::ScaleFor(Vec2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    float lw = std::log2(std::max(screen.x, 1.f) / std::max(referenceResolution.x, 1.f));
    float lh = std::log2(std::max(screen.y, 1.f) / std::max(referenceResolution.y, 1.f));
    float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    // Blending logarithms gives doubling and halving equal weight. For a 1440 x 1280 screen
    // against 720 x 1280, lw = 1 and lh = 0, so a match of 0.5 gives 2^0.5, about 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

// ---- RectTransform ----

RectTransform& RectTransform::Stretch(float inset) {
    anchorMin = Vec2(0.f);
    anchorMax = Vec2(1.f);
    pivot = Vec2(0.5f);
    anchoredPosition = Vec2(0.f);
    sizeDelta = Vec2(-2.f * inset);
    return *this;
}

RectTransform* RectTransform::Of(Node* node) {
    if (auto* rt = node->GetComponent<RectTransform>()) return rt;
    return node->AddComponent<RectTransform>();
}

Rect RectTransform::ParentRect() const {
    Node* p = node()->parent();
    if (p)
        if (auto* prt = p->GetComponent<RectTransform>()) return prt->rect();
    return {};
}

Rect RectTransform::rect() const {
    // The root canvas has its own source for the rectangle, which also ends the climb through
    // ParentRect.
    if (auto* c = node()->GetComponent<Canvas>(); c && Canvas::RootOf(node()) == c) return c->rootRect();
    Rect pr = ParentRect();
    Vec2 amin = pr.min() + pr.size() * anchorMin, amax = pr.min() + pr.size() * anchorMax;
    // sizeDelta is added to the anchor span: in a parent 200 wide, anchors 0 and 1 with -24 give
    // 176, and a centred pivot then puts the left edge at -88.
    Vec2 size = amax - amin + sizeDelta;
    return {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
}

Vec2 RectTransform::PivotInParent(const Rect& pr) const {
    Vec2 amin = pr.min() + pr.size() * anchorMin, amax = pr.min() + pr.size() * anchorMax;
    // The pivot picks a point between the anchors and the offset counts from there: anchors at -50
    // and 50, pivot 0.5 and offset 10 give 10.
    return amin + (amax - amin) * pivot + anchoredPosition;
}

glm::mat3 RectTransform::LocalMatrix(const Rect& pr) const {
    Vec3 s = node()->localScale();
    // Read from right to left: scale, then turn about the pivot, then move. Only the z angle is
    // used.
    return Translate(PivotInParent(pr)) * Rotate(node()->localEulerAngles().z) * Scale(Vec2(s.x, s.y));
}

glm::mat3 RectTransform::LocalToScreen() const {
    if (auto* c = node()->GetComponent<Canvas>(); c && Canvas::RootOf(node()) == c) return c->RootToScreen();
    Node* p = node()->parent();
    RectTransform* prt = p ? p->GetComponent<RectTransform>() : nullptr;
    if (!prt) return LocalMatrix({});
    return prt->LocalToScreen() * LocalMatrix(prt->rect());
}

void RectTransform::GetScreenCorners(Vec2 out[4]) const {
    glm::mat3 m = LocalToScreen();
    Rect r = rect();
    out[0] = Apply(m, r.min());
    out[1] = Apply(m, Vec2(r.x, r.y + r.height));
    out[2] = Apply(m, r.max());
    out[3] = Apply(m, Vec2(r.x + r.width, r.y));
}

Rect RectTransform::ScreenRect() const { return ScreenBox(LocalToScreen(), rect()); }

Vec2 RectTransform::ScreenToLocal(Vec2 screen) const { return Apply(glm::inverse(LocalToScreen()), screen); }

// ---- Canvas ----

Canvas* Canvas::RootOf(const Node* node) {
    // Goes on to the top instead of stopping at the first match, so a canvas nested in another is
    // not a root.
    Canvas* root = nullptr;
    for (const Node* n = node; n; n = n->parent())
        if (auto* c = n->GetComponent<Canvas>()) root = c;
    return root;
}

Vec2 Canvas::screenSize() const {
    Screen& s = Screen::Of(*node()->scene());
    return {float(s.width), float(s.height)};
}

float Canvas::scaleFactor() const {
    if (renderMode == RenderMode::WorldSpace) return 1.f;
    // The lower limit keeps the division in rootRect finite.
    if (auto* sc = node()->GetComponent<CanvasScaler>()) return std::max(sc->ScaleFor(screenSize()), 1e-4f);
    return 1.f;
}

float Canvas::referencePixelsPerUnit() const {
    if (auto* sc = node()->GetComponent<CanvasScaler>()) return sc->referencePixelsPerUnit;
    return 100.f;
}

Rect Canvas::rootRect() const {
    if (renderMode == RenderMode::WorldSpace) {
        auto* rt = node()->GetComponent<RectTransform>();
        Vec2 size = rt ? rt->sizeDelta : Vec2(100.f);
        Vec2 pivot = rt ? rt->pivot : Vec2(0.5f);
        return {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
    }
    // A 1440 x 2560 screen at scale 2 gives 720 x 1280 units, with x from -360 to 360.
    Vec2 s = screenSize() / scaleFactor();
    return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
}

glm::mat3 Canvas::RootToScreen() const {
    if (renderMode == RenderMode::WorldSpace) return glm::mat3(1.f);
    float k = scaleFactor();
    return Translate(screenSize() * 0.5f) * Scale(Vec2(k));
}

void Canvas::Collect(std::vector<UIElement>& out) const {
    struct Walker {
        std::vector<UIElement>& out;
        void Visit(Node* n, const UIElement& parent, bool isRoot) {
            // The node's own flag is enough: an inactive parent ends the walk before its children,
            // and Collect has checked everything above its own node.
            if (!n->activeSelf()) return;
            auto* rt = n->GetComponent<RectTransform>();
            // Starting from a copy of the parent's entry passes down alpha, clip and flags; a node
            // without a RectTransform keeps the parent's rectangle and matrix as well.
            UIElement e = parent;
            e.node = n;
            if (rt) {
                if (rt->culled) return;
                e.rt = rt;
                if (!isRoot) {
                    Vec2 amin = parent.rect.min() + parent.rect.size() * rt->anchorMin;
                    Vec2 amax = parent.rect.min() + parent.rect.size() * rt->anchorMax;
                    Vec2 size = amax - amin + rt->sizeDelta;
                    e.rect = {-size.x * rt->pivot.x, -size.y * rt->pivot.y, size.x, size.y};
                    e.toScreen = parent.toScreen * rt->LocalMatrix(parent.rect);
                }
            }
            if (auto* g = n->GetComponent<CanvasGroup>(); g && g->enabled()) {
                e.alpha *= g->alpha;
                e.interactable = e.interactable && g->interactable;
                e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
            }
            out.push_back(e);
            // The new clip goes into a second copy, so a mask cuts its children but not its own
            // element. A nested mask can only narrow the clip.
            UIElement forChildren = e;
            if (auto* m = n->GetComponent<RectMask2D>(); m && m->enabled()) {
                Rect box = ScreenBox(e.toScreen, e.rect);
                forChildren.clip = e.clipped ? Intersect(e.clip, box) : box;
                forChildren.clipped = true;
            }
            for (auto& ch : n->children()) Visit(ch.get(), forChildren, false);
        }
    };
    if (!node()->activeInHierarchy()) return;
    UIElement root;
    root.node = node();
    root.rt = node()->GetComponent<RectTransform>();
    root.rect = rootRect();
    root.toScreen = RootToScreen();
    Walker w{out};
    w.Visit(node(), root, true);
}

}  // namespace engine::ui
