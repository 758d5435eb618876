/*
 * Builds a temporary stage in the given scene and photographs the glove content into three PNG
 * sheets: every glove with its icon, the first glove's hand in a row of poses, and the three
 * boxes. Hands are instantiated under the stage camera, posed through their HandEvents, captured,
 * and destroyed before the next one is placed. Blit gathers the captures onto bitmaps made by
 * Sheet. A sheet that fails to write does not stop the later ones, but the result is then 1.
 */
#include "game/scene/gallery_hand.h"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/paths.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "engine/render/mesh.h"
#include "engine/ui/paint.h"
#include "game/scene/content_error.h"
#include "game/scene/hand_builder.h"

using engine::Bitmap;
using engine::Color;
using engine::Node;
using engine::Vec3;

namespace {

// Draws `src` over `dst` at (x, y), scaled to w x h (nearest sample), blending by alpha.
void Blit(Bitmap& dst, const Bitmap& src, int x, int y, int w, int h) {
    // An empty source has width 0, and the clamp below would then sample column -1.
    if (src.empty()) return;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            int dx = x + i, dy = y + j;
            if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
            // Integer scaling: when 256 pixels are drawn into 140, column 70 samples 70 * 256 /
            // 140 = 128.
            const uint8_t* s = src.at(std::min(src.width - 1, i * src.width / w), std::min(src.height - 1, j * src.height / h));
            uint8_t* d = dst.at(dx, dy);
            float a = s[3] / 255.f;
            for (int c = 0; c < 3; ++c) d[c] = uint8_t(s[c] * a + d[c] * (1.f - a));
            // The larger alpha is kept, so a translucent source does not make an opaque sheet
            // see-through.
            d[3] = uint8_t(std::max<float>(d[3], s[3]));
        }
}

Bitmap Sheet(int w, int h, Color c) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.at(x, y);
            // Truncates rather than rounds: 0.16 * 255 = 40.8 is stored as 40. Alpha is full,
            // which Blit preserves.
            p[0] = uint8_t(c.r * 255), p[1] = uint8_t(c.g * 255), p[2] = uint8_t(c.b * 255), p[3] = 255;
        }
    return b;
}

}  // namespace

int GalleryHand(engine::Scene& scene, engine::Renderer& renderer, const std::filesystem::path& dir) {
    GloveSet set;
    try {
        set = LoadGloves(engine::ContentDir() / "gloves.json");
    } catch (const content::ContentError& e) {
        engine::log::Error("{}", e.what());
        return 1;
    }
    std::error_code ec;
    // With an error code argument a failure here does not throw; the return value depends on the
    // writes below.
    std::filesystem::create_directories(dir, ec);

    // A small stage: first-person camera at eye height, sun, grass below.
    auto& rs = engine::RenderSettings::Of(scene);
    rs.fog = false;
    Node* sun = scene.CreateNode("GallerySun");
    sun->SetEulerAngles(Vec3(50.f, -30.f, 0.f));
    sun->AddComponent<engine::Light>();
    Node* ground = scene.CreateNode("GalleryGround");
    ground->SetPosition(Vec3(0.f, 0.f, 20.f));
    ground->AddComponent<engine::MeshRenderer>()->mesh =
        engine::meshes::Plane(engine::Vec2(80.f, 80.f), 8, 8, Color::FromHex(0x6fcf4f));
    Node* cam = scene.CreateNode("GalleryCamera");
    cam->SetPosition(Vec3(0.f, 1.6f, 0.f));
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>()->fieldOfView = 60.f;

    const int cellW = 270, shotH = 480, iconH = 150, cols = 4;
    const int n = int(set.allGloves.size());
    // Rounds up: 5 gloves need (5 + 3) / 4 = 2 rows.
    const int rows = (n + cols - 1) / cols;
    Bitmap sheet = Sheet(cols * cellW, rows * (shotH + iconH), Color(0.16f, 0.17f, 0.22f));
    // The order matters twice: gloves cycle through it by i % 3, and the last picture leaves index
    // 0 without a monster.
    const engine::TemplatePtr boxes[3] = {set.emptyBox, set.normalBox, set.vipBox};
    for (int i = 0; i < n; ++i) {
        Node* hand = scene.Instantiate(set.allGloves[size_t(i)], cam);
        hand->SetLocalPosition(set.handPosPosition);
        hand->SetLocalEulerAngles(set.handPosEuler);
        auto* he = hand->GetComponent<HandEvents>();
        scene.Instantiate(boxes[i % 3], he->attackPos);
        // The pose is set before the step and the capture, so the picture shows the hold and not
        // the animator's starting state.
        he->handAnimator->Play(set.clipHoldMons, 0.25f);
        scene.Step(1.f / 60.f);
        Bitmap shot = renderer.Capture(cellW, shotH);
        int x = (i % cols) * cellW, y = (i / cols) * (shotH + iconH);
        Blit(sheet, shot, x, y, cellW, shotH);
        // `looks` must run parallel to `allGloves`, as one index serves both. The background is
        // drawn first so that the icon lies on top of it.
        Bitmap bg = engine::ui::paint::RoundedRect(256, 256, 36.f, engine::ui::paint::Gradient(set.looks[size_t(i)].iconBg, set.looks[size_t(i)].iconBg2, Color(1, 1, 1, 0.9f), 6.f));
        Blit(sheet, bg, x + (cellW - 140) / 2, y + shotH + 5, 140, 140);
        Blit(sheet, RenderGloveIcon(set.looks[size_t(i)], scene, renderer), x + (cellW - 140) / 2, y + shotH + 5, 140, 140);
        scene.Destroy(hand);
        scene.Step(1.f / 60.f);
    }
    bool ok = engine::WritePng((dir / "gloves.png").string(), sheet);

    // The starter hand through its clips: a pose per state at telling moments.
    const std::pair<const char*, float> poses[] = {
        {"Idle1", 0.5f},  {"getMons", 0.5f},  {"HoldMons", 0.5f},  {"ThrowMons", 0.35f}, {"ThrowMons", 0.5f},
        {"Catch2", 1.f},  {"CatchSuccess", 0.4f}, {"AutoThrow", 0.4f}, {"Win", 0.5f},     {"Lose", 1.f}};
    // Taken from the table, so a pose added there widens the strip by itself; ten poses give 1800
    // pixels.
    const int poseCount = int(std::size(poses));
    Bitmap strip = Sheet(poseCount * 180, 320, Color(0.16f, 0.17f, 0.22f));
    {
        Node* hand = scene.Instantiate(set.allGloves[0], cam);
        hand->SetLocalPosition(set.handPosPosition);
        hand->SetLocalEulerAngles(set.handPosEuler);
        auto* he = hand->GetComponent<HandEvents>();
        scene.Instantiate(set.emptyBox, he->attackPos);
        for (int k = 0; k < poseCount; ++k) {
            he->handAnimator->Play(poses[k].first, poses[k].second);
            // Zero seconds: applies the pose without moving past the moment given in the table.
            he->handAnimator->Advance(0.f);
            Blit(strip, renderer.Capture(180, 320), 180 * k, 0, 180, 320);
        }
        scene.Destroy(hand);
        scene.Step(1.f / 60.f);
    }
    // The write stands left of &&, so it runs even after an earlier failure.
    ok = engine::WritePng((dir / "hand_clips.png").string(), strip) && ok;

    // The three boxes side by side as the game draws them (glass translucent), with a
    // stand-in monster in the two full ones.
    cam->SetPosition(Vec3(0.f, 1.6f, 0.f));
    cam->SetRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
    Bitmap row;
    {
        std::vector<Node*> shown;
        for (int k = 0; k < 3; ++k) {
            Node* b = scene.Instantiate(boxes[k]);
            // Spaced at x = -0.26, 0 and 0.26, slightly below the camera's height of 1.6 and half
            // a unit ahead of it.
            b->SetPosition(Vec3(-0.26f + 0.26f * float(k), 1.53f, 0.5f));
            b->SetEulerAngles(Vec3(-20.f, 25.f, 0.f));
            if (k > 0) {
                Node* m = scene.CreateNode("Stand-in", b);
                m->SetLocalPosition(Vec3(0.f, 0.085f, 0.f));
                m->AddComponent<engine::MeshRenderer>()->mesh =
                    engine::meshes::Sphere(0.035f, 8, 6, k == 1 ? Color::FromHex(0x7ed957) : Color::FromHex(0xe8452c));
            }
            shown.push_back(b);
        }
        scene.Step(1.f / 60.f);
        row = renderer.Capture(900, 300);
        for (Node* b : shown) scene.Destroy(b);
        scene.Step(1.f / 60.f);
    }
    ok = engine::WritePng((dir / "boxes.png").string(), row) && ok;
    // The stage goes last because all three pictures use it.
    for (Node* nd : {sun, ground, cam}) scene.Destroy(nd);
    scene.Step(1.f / 60.f);
    return ok ? 0 : 1;
}
