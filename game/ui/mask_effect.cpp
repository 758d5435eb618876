/*
 * Lays two full-screen images over the scene and drives their colours from a shared material.
 * Build makes the canvas under this node, OnEnable shows it, and LateUpdate copies the tint and
 * vignette each frame. Without a material both images are fully transparent.
 */
#include "game/ui/mask_effect.h"

#include <cmath>

#include "engine/render/image.h"
#include "engine/ui/builder.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "game/ui/layout_helpers.h"

namespace {

// Transparent in the middle, black towards the corners.
engine::ui::SpritePtr RimSprite() {
    // The picture is computed once and then found in the library by its name.
    if (auto s = engine::ui::SpriteLibrary::Find("MaskRim")) return s;
    const int n = 64;
    engine::Bitmap b(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (x + 0.5f) / n * 2.f - 1.f, dy = (y + 0.5f) / n * 2.f - 1.f;
            float d = std::sqrt(dx * dx + dy * dy) / 1.4142f;
            // The distance is about 1 in the corners. Darkness starts at 0.45, and squaring
            // softens its start: the middle of a side, near 0.7, gets about a fifth of full alpha.
            float a = std::clamp((d - 0.45f) / 0.55f, 0.f, 1.f);
            uint8_t* p = b.at(x, y);
            p[0] = p[1] = p[2] = 0;
            p[3] = uint8_t(255.f * a * a);
        }
    return engine::ui::SpriteLibrary::Register("MaskRim", b);
}

}  // namespace

void MaskEffect::Build() {
    if (overlay_ && overlay_->IsAlive()) return;
    namespace ui = engine::ui;
    ui::Canvas* canvas = CreateScaledCanvas(*node()->scene(), "MaskEffect", node());
    canvas->sortingOrder = 1;  // over the 3D image, under the touch field, the HUD and the bar
    canvas->overScene = true;
    overlay_ = canvas->node();
    tint_ = ui::CreateImage(overlay_, "Tint", {0.f, 0.f}, {720.f, 1280.f}, engine::Color(1, 1, 1, 0));
    tint_->node()->GetComponent<ui::RectTransform>()->Stretch();
    // Neither image may take touches meant for what lies beneath.
    tint_->raycastTarget = false;
    rim_ = ui::CreateImage(overlay_, "Rim", {0.f, 0.f}, {720.f, 1280.f}, engine::Color(1, 1, 1, 0));
    rim_->sprite = RimSprite();
    rim_->node()->GetComponent<ui::RectTransform>()->Stretch();
    rim_->raycastTarget = false;
}

void MaskEffect::OnEnable() {
    Build();
    if (overlay_) overlay_->SetActive(true);
    // Colours the images at once, so none shows a stale material.
    LateUpdate();
}

void MaskEffect::OnDisable() {
    if (overlay_ && overlay_->IsAlive()) overlay_->SetActive(false);
}

void MaskEffect::LateUpdate() {
    if (!tint_ || !rim_) return;
    engine::Color t = mat ? mat->tint : engine::Color(1, 1, 1, 0);
    tint_->color = t;
    // The sprite is already black, so white leaves it so and the vignette scales its alpha.
    rim_->color = engine::Color(1, 1, 1, mat ? std::clamp(mat->vignette, 0.f, 1.f) : 0.f);
}
