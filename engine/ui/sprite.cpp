/*
 * Keeps named sprites in one map and puts their pixels in the shared atlas, either at once or
 * through a queue of painters. RegisterLater reserves the atlas space and queues a painter;
 * PaintPending later takes entries out one by one, and Paint copies each result into its region.
 * Built-in pictures are made by the first Find. The map and queue are process-wide and unlocked,
 * so calls must not overlap between threads.
 */
#include "engine/ui/sprite.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <optional>

#include "engine/ui/paint.h"

namespace engine::ui {

namespace {

std::map<std::string, SpritePtr>& Named() {
    static std::map<std::string, SpritePtr> m;
    return m;
}

// The weak pointer keeps the queue from holding an unused sprite alive. The owner is only
// compared, never dereferenced.
struct Later {
    std::weak_ptr<Sprite> sprite;
    std::function<Bitmap()> paint;
    const void* owner;
};

std::deque<Later>& Queue() {
    static std::deque<Later> q;
    return q;
}

void Paint(Later& l) {
    auto s = l.sprite.lock();
    if (!s || !s->pending) return;
    Bitmap img = l.paint();
    // A picture whose size differs from the region is dropped, yet the sprite still stops pending,
    // so it is not tried again.
    if (img.width == s->region.w && img.height == s->region.h) Atlas::Instance().Put(s->region, img);
    s->pending = s->wanted = false;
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
    // The bottom border is 28 against 24 at the top because the shadow takes 4 pixels below the
    // body; the bitmap is 4 taller than wide for the same reason.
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
    // Reusing a name redirects later lookups only; whoever holds the earlier sprite keeps it.
    Named()[name] = s;
    return s;
}

SpritePtr SpriteLibrary::RegisterLater(const std::string& name, int w, int h, std::function<Bitmap()> paint, const void* owner) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    // The painter must return exactly this size, at least 1x1, or its picture will not be stored.
    s->region = Atlas::Instance().Reserve(std::max(1, w), std::max(1, h));
    s->size = Vec2(float(std::max(1, w)), float(std::max(1, h)));
    s->pending = true;
    Named()[name] = s;
    Queue().push_back({s, std::move(paint), owner});
    return s;
}

int SpriteLibrary::PaintPending(const void* owner, double seconds) {
    auto& q = Queue();
    // Clears out entries of every owner whose sprite is gone or no longer pending.
    std::erase_if(q, [](const Later& l) {
        auto s = l.sprite.lock();
        return !s || !s->pending;
    });
    // Takes the first entry of the owner's that `pick` accepts out of the queue (a painter may
    // register more while it runs).
    auto take = [&](auto pick) -> std::optional<Later> {
        for (auto it = q.begin(); it != q.end(); ++it) {
            auto s = it->sprite.lock();
            if (it->owner == owner && s && pick(*s)) {
                // The entry leaves the queue before it is painted, since a push during painting
                // would invalidate the iterator.
                Later l = std::move(*it);
                q.erase(it);
                return l;
            }
        }
        return std::nullopt;
    };
    // What was drawn meanwhile, at once; then the rest, oldest first, while time allows.
    while (auto l = take([](const Sprite& s) { return s.wanted; })) Paint(*l);
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
    // Time is checked before each picture, so a slow one can overrun the limit. With seconds 0
    // only wanted pictures are painted.
    while (seconds < 0.0 || Clock::now() < end) {
        auto l = take([](const Sprite&) { return true; });
        if (!l) break;
        Paint(*l);
    }
    int left = 0;
    for (auto& l : q) left += l.owner == owner;
    return left;
}

int SpriteLibrary::PendingCount() {
    int n = 0;
    for (auto& l : Queue())
        if (auto s = l.sprite.lock(); s && s->pending) ++n;
    return n;
}

// The dropped sprites stay pending and keep their reserved regions, and lookups by name still find
// them.
void SpriteLibrary::DropPending(const void* owner) {
    auto& q = Queue();
    for (auto it = q.begin(); it != q.end();) {
        if (it->owner == owner) it = q.erase(it);
        else ++it;
    }
}

SpritePtr SpriteLibrary::Find(const std::string& name) {
    RegisterBuiltIns();
    auto it = Named().find(name);
    return it == Named().end() ? nullptr : it->second;
}

}  // namespace engine::ui
