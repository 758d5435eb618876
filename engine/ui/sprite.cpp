#include "engine/ui/sprite.h"

#include <map>

#include "engine/ui/paint.h"

namespace engine::ui {

namespace {

std::map<std::string, SpritePtr>& Named() {
    static std::map<std::string, SpritePtr> m;
    return m;
}

void RegisterBuiltIns() {
    static bool done = false;
    if (done) return;
    done = true;
    using namespace paint;
    const Color white(1, 1, 1, 1);
    const Color line(0.f, 0.f, 0.f, 0.35f);
    SpriteLibrary::Register("Panel", RoundedRect(64, 64, 18, Gradient(white, Color(0.9f, 0.9f, 0.92f, 1.f), line, 2.f)), Vec4(22));
    Style button = Gradient(white, Color(0.82f, 0.82f, 0.85f, 1.f), Color(0.f, 0.f, 0.f, 0.45f), 3.f);
    button.gloss = 0.6f;
    button.shadow = Color(0.f, 0.f, 0.f, 0.35f);
    button.shadowOffset = 4.f;
    SpriteLibrary::Register("Button", RoundedRect(64, 68, 20, button), Vec4(24, 28, 24, 24));
    SpriteLibrary::Register("Bar", RoundedRect(32, 32, 14, Solid(white)), Vec4(15));
    SpriteLibrary::Register("Circle", Circle(64, Solid(white)));
    SpriteLibrary::Register("Knob", Circle(64, Gradient(white, Color(0.85f, 0.85f, 0.88f, 1.f), line, 3.f)));
    SpriteLibrary::Register("Star", Star(64, 5, 0.45f, Solid(white)));
    SpriteLibrary::Register("Check", Check(64, 10, Solid(white)));
    SpriteLibrary::Register("Cross", Cross(64, 10, Solid(white)));
    SpriteLibrary::Register("Arrow", Arrow(64, Solid(white)));
    SpriteLibrary::Register("Marker", Marker(64, Solid(white)));
    SpriteLibrary::Register("Heart", Heart(64, Solid(white)));
    SpriteLibrary::Register("Glow", Glow(64, white));
}

}  // namespace

SpritePtr SpriteLibrary::Create(const Bitmap& img, Vec4 border) {
    auto s = std::make_shared<Sprite>();
    s->region = Atlas::Instance().Add(img);
    s->size = Vec2(float(img.width), float(img.height));
    s->border = border;
    return s;
}

SpritePtr SpriteLibrary::Register(const std::string& name, const Bitmap& img, Vec4 border) {
    auto s = Create(img, border);
    s->name = name;
    Named()[name] = s;
    return s;
}

SpritePtr SpriteLibrary::Find(const std::string& name) {
    RegisterBuiltIns();
    auto it = Named().find(name);
    return it == Named().end() ? nullptr : it->second;
}

}  // namespace engine::ui
