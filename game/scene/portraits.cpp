#include "game/scene/portraits.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/render/renderer.h"
#include "engine/ui/paint.h"
#include "game/scene/monster_builder.h"

using namespace engine;
namespace paint = engine::ui::paint;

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
                float v = oa > 0.f ? (s[c] * a + d[c] * da * (1.f - a)) / oa : 0.f;
                d[c] = uint8_t(std::clamp(v, 0.f, 255.f));
            }
            d[3] = uint8_t(std::clamp(oa * 255.f, 0.f, 255.f));
        }
    }
}

Bitmap MonsterPicture(Scene& scene, Renderer& renderer, MonsterLibrary& library, int ID, int w, int h, Vec3 viewDir) {
    Node* model = BuildMonsterModel(scene, library, ID);
    if (!model) return Bitmap(w, h);
    model->SetPosition(Vec3(0.f, -1000.f, 0.f));  // away from anything else in the scene
    // The renderer frames the bounding sphere, which leaves a margin; keep the middle.
    constexpr float kKeep = 0.74f;
    int bw = int(float(w) / kKeep + 0.5f), bh = int(float(h) / kKeep + 0.5f);
    Bitmap big = renderer.RenderModelPicture(model, bw, bh, viewDir);
    model->SetActive(false);
    scene.Destroy(model);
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
    int eye = std::max(4, size / 7);
    int n = r.look.eyes;
    for (int i = 0; i < n; ++i) {
        float t = n == 1 ? 0.5f : float(i) / float(n - 1);
        int cx = int(size * (0.36f + 0.28f * t));
        BlitOver(out, paint::Circle(eye, paint::Solid(Color(1, 1, 1))), cx - eye / 2, size * 3 / 10);
        BlitOver(out, paint::Circle(eye / 2, paint::Solid(Color(0.05f, 0.05f, 0.1f))), cx - eye / 4, size * 3 / 10 + eye / 3);
    }
    return out;
}

}  // namespace

std::array<Bitmap, 2> MonsterPortraitPictures(Scene& scene, Renderer* renderer, MonsterLibrary& library, int ID, int size) {
    const MonsterRecipe* r = library.Find(ID);
    if (!r) return {Bitmap(size, size), Bitmap(size, size)};
    const Vec3 view(0.3f, -0.22f, -1.f);  // from in front: models face +z
    Bitmap onMap = renderer ? MonsterPicture(scene, *renderer, library, ID, size, size, view) : StandIn(size, *r);
    Bitmap inBall = BallDisc(size, r->IDMonsterEvolve <= 0);
    int inner = int(size * 0.8f);
    Bitmap small = renderer ? MonsterPicture(scene, *renderer, library, ID, inner, inner, view) : StandIn(inner, *r);
    BlitOver(inBall, small, (size - inner) / 2, (size - inner) / 2);
    return {std::move(inBall), std::move(onMap)};
}

int MakeMonsterPortraits(Scene& scene, Renderer* renderer, MonsterLibrary& library, int size) {
    // Without a renderer nothing is ever drawn: small stand-ins keep start-up quick.
    if (!renderer) size = std::min(size, 32);
    int count = 0;
    for (const MonsterRecipe& r : library.species()) {
        auto pics = MonsterPortraitPictures(scene, renderer, library, r.ID, size);
        auto a0 = ui::SpriteLibrary::Register("MonsterAvatar0_" + std::to_string(r.ID), pics[0]);
        auto a1 = ui::SpriteLibrary::Register("MonsterAvatar1_" + std::to_string(r.ID), pics[1]);
        library.SetAvatar(r.ID, a0, a1);
        ++count;
    }
    return count;
}
