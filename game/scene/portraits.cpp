/*
 * Makes the two portraits of a species as bitmaps and hands them to the sprite library and the
 * monster library. A picture is a render of the species' mesh or, when there is no renderer, a few
 * drawn circles; the in-ball variant is then laid over a coloured disc with BlitOver.
 * MakeMonsterPortraits walks the library and registers either paint callbacks for later or
 * finished bitmaps, while MonsterPortraitPictures paints one species on the spot. The callbacks
 * keep plain pointers to the scene, renderer and library, so these must outlive the painting.
 */
#include "game/scene/portraits.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/render/renderer.h"
#include "engine/ui/paint.h"
#include "game/scene/monster_builder.h"

using namespace engine;
namespace paint = engine::ui::paint;

// Colour is stored unmultiplied by alpha, so the weighted sum has to be divided by the resulting
// alpha. White at alpha 51 (a = 0.2) over opaque black gives oa = 1 and a channel of about 51.
// Source pixels that land outside `dst` are skipped, so negative offsets and oversized sources are
// allowed.
void BlitOver(Bitmap& dst, const Bitmap& src, int x0, int y0) {
    for (int y = 0; y < src.height; ++y) {
        int dy = y0 + y;
        if (dy < 0 || dy >= dst.height) continue;
        for (int x = 0; x < src.width; ++x) {
            int dx = x0 + x;
            if (dx < 0 || dx >= dst.width) continue;
            const uint8_t* s = src.at(x, y);
            uint8_t* d = dst.at(dx, dy);
            float a = s[3] / 255.f, da = d[3] / 255.f;
            float oa = a + da * (1.f - a);
            for (int c = 0; c < 3; ++c) {
                // Where both pixels are fully transparent oa is 0, and the test avoids dividing by
                // it.
                float v = oa > 0.f ? (s[c] * a + d[c] * da * (1.f - a)) / oa : 0.f;
                d[c] = uint8_t(std::clamp(v, 0.f, 255.f));
            }
            d[3] = uint8_t(std::clamp(oa * 255.f, 0.f, 255.f));
        }
    }
}

Bitmap MonsterPicture(Scene&, Renderer& renderer, MonsterLibrary& library, int ID, int w, int h, Vec3 viewDir) {
    MeshPtr mesh = library.Mesh(ID);
    // A species without a mesh still yields a bitmap of the requested size, so callers can
    // composite it without a check.
    if (!mesh) return Bitmap(w, h);
    // The renderer frames the bounding sphere, which leaves a margin; keep the middle.
    constexpr float kKeep = 0.74f;
    // Rendered larger, then cropped: w = 128 gives bw = 173 and ox = 22, so columns 22 to 149 are
    // kept. Because kKeep is below 1, the crop window stays inside the big picture.
    int bw = int(float(w) / kKeep + 0.5f), bh = int(float(h) / kKeep + 0.5f);
    Bitmap big = renderer.RenderMeshPicture(mesh, bw, bh, viewDir);
    Bitmap pic(w, h);
    int ox = (bw - w) / 2, oy = (bh - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::copy_n(big.at(x + ox, y + oy), 4, pic.at(x, y));
    return pic;
}

namespace {

// The disc behind a monster in its ball: red for a form that can still evolve, gold for a
// final form, as the ball boxes are.
Bitmap BallDisc(int size, bool finalForm) {
    Color top = finalForm ? Color::FromHex(0xFFD86B) : Color::FromHex(0xFF6B6B);
    Color bottom = finalForm ? Color::FromHex(0xE09A1A) : Color::FromHex(0xD12F3A);
    return paint::Circle(size, paint::Gradient(top, bottom, Color(1.f, 1.f, 1.f, 1.f), size * 0.045f));
}

// A headless stand-in: a round body in the species' colours with its eyes.
Bitmap StandIn(int size, const MonsterRecipe& r) {
    Bitmap out(size, size);
    int body = int(size * 0.78f);
    BlitOver(out, paint::Circle(body, paint::Gradient(r.look.primary, Color::Lerp(r.look.primary, Color(0, 0, 0), 0.3f))),
             (size - body) / 2, (size - body) / 2 + size / 20);
    int belly = body / 2;
    BlitOver(out, paint::Circle(belly, paint::Solid(r.look.secondary)), (size - belly) / 2, size / 2);
    // The floor of 4 keeps the pupil, half as wide, at 2 pixels or more when the picture is tiny.
    int eye = std::max(4, size / 7);
    int n = r.look.eyes;
    for (int i = 0; i < n; ++i) {
        // A lone eye goes to the middle, which also avoids dividing by n - 1 = 0. Two eyes get t =
        // 0 and 1, so their centres lie at 0.36 and 0.64 of the width.
        float t = n == 1 ? 0.5f : float(i) / float(n - 1);
        int cx = int(size * (0.36f + 0.28f * t));
        BlitOver(out, paint::Circle(eye, paint::Solid(Color(1, 1, 1))), cx - eye / 2, size * 3 / 10);
        BlitOver(out, paint::Circle(eye / 2, paint::Solid(Color(0.05f, 0.05f, 0.1f))), cx - eye / 4, size * 3 / 10 + eye / 3);
    }
    return out;
}

}  // namespace

namespace {

const Vec3 kPortraitView(0.3f, -0.22f, -1.f);  // from in front: models face +z

// [0]: the species on the disc of its ball.
Bitmap InBallPicture(Scene& scene, Renderer* renderer, MonsterLibrary& library, const MonsterRecipe& r, int size) {
    // A species with no positive evolve ID counts as a final form and gets the gold disc.
    Bitmap inBall = BallDisc(size, r.IDMonsterEvolve <= 0);
    int inner = int(size * 0.8f);
    Bitmap small = renderer ? MonsterPicture(scene, *renderer, library, r.ID, inner, inner, kPortraitView) : StandIn(inner, r);
    BlitOver(inBall, small, (size - inner) / 2, (size - inner) / 2);
    return inBall;
}

// [1]: the species on its own.
Bitmap OnMapPicture(Scene& scene, Renderer* renderer, MonsterLibrary& library, const MonsterRecipe& r, int size) {
    return renderer ? MonsterPicture(scene, *renderer, library, r.ID, size, size, kPortraitView) : StandIn(size, r);
}

}  // namespace

std::array<Bitmap, 2> MonsterPortraitPictures(Scene& scene, Renderer* renderer, MonsterLibrary& library, int ID, int size) {
    const MonsterRecipe* r = library.Find(ID);
    if (!r) return {Bitmap(size, size), Bitmap(size, size)};
    return {InBallPicture(scene, renderer, library, *r, size), OnMapPicture(scene, renderer, library, *r, size)};
}

int MakeMonsterPortraits(Scene& scene, Renderer* renderer, MonsterLibrary& library, int size) {
    // Without a renderer nothing is ever drawn: small stand-ins keep start-up quick.
    if (!renderer) size = std::min(size, 32);
    int count = 0;
    for (const MonsterRecipe& r : library.species()) {
        const std::string id = std::to_string(r.ID);
        ui::SpritePtr a0, a1;
        if (renderer) {
            // The callback runs later, so it carries the ID and looks the recipe up again instead
            // of holding a reference to `r`. If the species is no longer found by then, it paints
            // an empty bitmap of the promised size.
            Scene* s = &scene;
            MonsterLibrary* lib = &library;
            const int ID = r.ID;
            auto paint = [s, renderer, lib, ID, size](auto picture) {
                return [s, renderer, lib, ID, size, picture] {
                    const MonsterRecipe* found = lib->Find(ID);
                    return found ? picture(*s, renderer, *lib, *found, size) : Bitmap(size, size);
                };
            };
            a0 = ui::SpriteLibrary::RegisterLater("MonsterAvatar0_" + id, size, size, paint(InBallPicture), renderer);
            a1 = ui::SpriteLibrary::RegisterLater("MonsterAvatar1_" + id, size, size, paint(OnMapPicture), renderer);
        } else {
            a0 = ui::SpriteLibrary::Register("MonsterAvatar0_" + id, InBallPicture(scene, nullptr, library, r, size));
            a1 = ui::SpriteLibrary::Register("MonsterAvatar1_" + id, OnMapPicture(scene, nullptr, library, r, size));
        }
        library.SetAvatar(r.ID, a0, a1);
        ++count;
    }
    return count;
}
