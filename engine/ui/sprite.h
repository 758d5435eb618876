#pragma once
// Named pictures the content refers to, kept in the UI atlas. Pictures are drawn
// procedurally (see paint.h) or rendered from 3D models by the renderer.
#include <functional>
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
    // A picture made later (see SpriteLibrary::RegisterLater): its region shows nothing until
    // it is painted. `wanted` is set when something draws it meanwhile.
    bool pending = false;
    bool wanted = false;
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

    // A named picture of w x h pixels whose pixels `paint` makes later, so that pictures that
    // are slow to make (rendered models) need not hold up start-up. The sprite has its place
    // and size at once; PaintPending fills it in. `owner` names who can paint (the renderer);
    // DropPending(owner) forgets its painters.
    static SpritePtr RegisterLater(const std::string& name, int w, int h, std::function<Bitmap()> paint, const void* owner);
    // Paints first every pending picture of `owner` drawn since the last call (wanted), then
    // others in the order they were registered while `seconds` last (all of them when
    // negative). Returns how many of the owner's are still pending.
    static int PaintPending(const void* owner, double seconds);
    static int PendingCount();
    static void DropPending(const void* owner);
};

}  // namespace engine::ui
