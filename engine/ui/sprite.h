#pragma once
// Named pictures the content refers to, kept in the UI atlas. Pictures are drawn
// procedurally (see paint.h) or rendered from 3D models by the renderer.
#include <memory>
#include <string>

#include "engine/render/image.h"
#include "engine/ui/atlas.h"

namespace engine::ui {

struct Sprite {
    std::string name;
    AtlasRegion region;
    Vec2 size{0.f};              // pixels
    Vec4 border{0.f};            // nine-slice borders in pixels: left, bottom, right, top
    float pixelsPerUnit = 100.f;
};
using SpritePtr = std::shared_ptr<Sprite>;

class SpriteLibrary {
public:
    // Adds (or replaces) a named picture.
    static SpritePtr Register(const std::string& name, const Bitmap& img, Vec4 border = Vec4(0.f));
    // An unnamed picture.
    static SpritePtr Create(const Bitmap& img, Vec4 border = Vec4(0.f));
    // The named picture, or nullptr. The built-in pictures ("Panel", "Button", "Circle",
    // always there.
    static SpritePtr Find(const std::string& name);
    static bool Has(const std::string& name) { return Find(name) != nullptr; }
};

}  // namespace engine::ui
