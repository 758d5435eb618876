#pragma once
// The small pieces every screen builder makes its screens of: pictures painted once per run,
// images, one-line labels and buttons.
#include <algorithm>
#include <functional>
#include <string>

#include "engine/ui/builder.h"
#include "engine/ui/graphics.h"
#include "engine/ui/sprite.h"
#include "engine/ui/widgets.h"

namespace ui_parts {

// Pictures are painted once per run; later scenes reuse them from the library.
inline engine::ui::SpritePtr Named(const std::string& name, const std::function<engine::Bitmap()>& paintIt,
                                   engine::Vec4 border = engine::Vec4(0.f)) {
    if (auto s = engine::ui::SpriteLibrary::Find(name)) return s;
    return engine::ui::SpriteLibrary::Register(name, paintIt(), border);
}

// An image of `sprite` (sliced when the sprite has a border); it takes taps only when `hit`.
inline engine::ui::Image* Picture(engine::Node* parent, const std::string& name, const engine::ui::SpritePtr& sprite,
                                  engine::Vec2 pos, engine::Vec2 size, engine::Color color = engine::Color(1, 1, 1, 1),
                                  bool hit = false) {
    auto* img = engine::ui::CreateImage(parent, name, pos, size, color);
    img->sprite = sprite;
    if (sprite && glm::length(sprite->border) > 0.f) img->type = engine::ui::Image::Type::Sliced;
    img->raycastTarget = hit;
    return img;
}

// Bold text, outlined dark unless `outline` is false.
inline engine::ui::Text* Label(engine::Node* parent, const std::string& name, const std::string& text, engine::Vec2 pos,
                               engine::Vec2 size, float fontSize, engine::Color color = engine::Color(1, 1, 1, 1),
                               bool outline = true) {
    auto* t = engine::ui::CreateText(parent, name, text, pos, size, fontSize, color);
    t->bold = true;
    if (outline) {
        t->outlineColor = engine::Color(0.05f, 0.08f, 0.15f, 0.75f);
        t->outlineWidth = std::clamp(fontSize * 0.06f, 1.5f, 2.6f);
    }
    return t;
}

// Makes `img` a button that runs `onClick`.
inline engine::ui::Button* Pressable(engine::ui::Image* img, std::function<void()> onClick) {
    img->raycastTarget = true;
    auto* b = img->node()->AddComponent<engine::ui::Button>();
    b->targetGraphic = img;
    b->onClick.AddListener(std::move(onClick));
    return b;
}

}  // namespace ui_parts
