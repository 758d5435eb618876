/*
 * Paints the avatar pictures in code and builds the player's node tree from one JSON file. Each
 * portrait is stacked from simple shapes by alpha blending, back to front, and then cut to a
 * circle. The tree hangs camera, hand place and two camera rigs under one player node, and the
 * controller gets pointers to them as they are made. Range checks happen as fields are read, so a
 * bad value stops the build with an error naming its place in the file. The ball content must be
 * loaded first, because the controller copies its beam, burst and material from it.
 */
#include "game/scene/avatar_builder.h"

#include <algorithm>

#include "engine/render/components.h"
#include "engine/ui/paint.h"
#include "game/scene/content_error.h"
#include "game/foundation/layers.h"
#include "game/scene/world_json.h"

namespace scene {

using content::ContentError;
using content::Where;
using engine::Bitmap;
using engine::Color;
using engine::Vec2;
namespace paint = engine::ui::paint;

namespace {

// Draws `src` over `dst` with its top-left corner at (x, y).
void Over(Bitmap& dst, const Bitmap& src, int x, int y) {
    // Source pixels that land outside `dst` are skipped, so callers may place shapes partly off
    // the picture.
    for (int sy = 0; sy < src.height; ++sy)
        for (int sx = 0; sx < src.width; ++sx) {
            int dx = x + sx, dy = y + sy;
            if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
            const uint8_t* s = src.at(sx, sy);
            uint8_t* d = dst.at(dx, dy);
            // Both bitmaps hold colour not multiplied by alpha, so the blended sum is divided by
            // the resulting alpha. With a = 0.5 over da = 0.5, oa = 0.5 + 0.5 * 0.5 = 0.75, and
            // the source gets two thirds of the colour.
            float a = s[3] / 255.f, da = d[3] / 255.f;
            float oa = a + da * (1.f - a);
            // The test on `oa` avoids dividing by zero where both pixels are fully transparent.
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t(oa > 0.f ? (s[c] * a + d[c] * da * (1.f - a)) / oa : 0.f);
            d[3] = uint8_t(oa * 255.f);
        }
}

// Keeps only the pixels of `img` inside a circle of diameter `size` (a round portrait).
void CircleMask(Bitmap& img) {
    // The radius comes from the width and serves both axes, so the picture has to be square.
    float r = img.width * 0.5f;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float dx = x + 0.5f - r, dy = y + 0.5f - r;
            // Distances run from pixel centres, and the edge fades over one pixel instead of
            // stepping. For a width of 64, pixel (0, 31) lies about 31.5 from the centre, so k is
            // about 0.5 and its alpha is halved.
            float k = std::clamp(r - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
            img.at(x, y)[3] = uint8_t(img.at(x, y)[3] * k);
        }
}

// Sizes and positions are fractions of `n`, so the drawing scales with the picture. For n = 256
// the head is 120 wide and its corner sits at (68, 56). Later shapes cover earlier ones, so the
// order of the calls matters. A style other than "long" or "spiky" gets the plain cap.
Bitmap Portrait(int n, Color bg, Color skin, Color hair, Color shirt, const std::string& style) {
    Bitmap img = paint::Circle(n, paint::Gradient(bg, Color(bg.r * 0.75f, bg.g * 0.75f, bg.b * 0.8f)));
    auto shade = [](Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, c.a); };
    // Shoulders, neck, head.
    Over(img, paint::RoundedRect(n * 3 / 4, n / 2, n * 0.22f, paint::Gradient(shirt, shade(shirt, 0.8f))), n / 8, n * 3 / 4);
    Over(img, paint::RoundedRect(n / 6, n / 5, n * 0.05f, paint::Solid(shade(skin, 0.88f))), n * 5 / 12, n * 19 / 32);
    int head = n * 15 / 32;
    // Long hair is painted before the head so that the face covers its middle and hair shows
    // around it.
    if (style == "long") Over(img, paint::RoundedRect(head * 6 / 5, head * 5 / 4, head * 0.5f, paint::Solid(hair)), n / 2 - head * 3 / 5, n * 7 / 32);
    Over(img, paint::Circle(head, paint::Gradient(skin, shade(skin, 0.9f))), n / 2 - head / 2, n * 7 / 32);
    // Hair cap over the top of the head.
    if (style == "spiky") {
        std::vector<Vec2> pts = {{-0.95f, -0.1f}, {-0.8f, 0.55f}, {-0.55f, 0.4f}, {-0.35f, 0.95f}, {-0.1f, 0.5f},
                                 {0.15f, 1.f},   {0.3f, 0.5f},   {0.6f, 0.9f},   {0.65f, 0.4f}, {0.95f, 0.5f},
                                 {0.95f, -0.1f}, {0.5f, 0.25f},  {-0.5f, 0.25f}};
        Over(img, paint::Polygon(head * 6 / 5, pts, paint::Solid(hair)), n / 2 - head * 3 / 5, n * 3 / 32);
    } else {
        // The cap's outline is 17 points along a half ellipse from right to left, then four points
        // back along the hairline. At i = 8 the angle is 90 degrees and the point is (0, 0.85),
        // the crown.
        std::vector<Vec2> pts;
        for (int i = 0; i <= 16; ++i) {
            float a = glm::pi<float>() * float(i) / 16.f;
            pts.push_back({std::cos(a), 0.05f + std::sin(a) * 0.8f});
        }
        pts.push_back({-1.f, -0.2f});
        pts.push_back({-0.6f, 0.f});
        pts.push_back({0.6f, 0.f});
        pts.push_back({1.f, -0.2f});
        // Reversing makes the outline run left to right over the top, the same direction as the
        // spiky list.
        std::reverse(pts.begin(), pts.end());
        Over(img, paint::Polygon(head * 11 / 10, pts, paint::Solid(hair)), n / 2 - head * 11 / 20, n * 5 / 32);
    }
    // Eyes and a smile.
    int eye = std::max(3, n / 18);
    Color dark(0.12f, 0.1f, 0.14f);
    Over(img, paint::Circle(eye, paint::Solid(dark)), n / 2 - head / 5 - eye / 2, n * 7 / 32 + head / 2);
    Over(img, paint::Circle(eye, paint::Solid(dark)), n / 2 + head / 5 - eye / 2, n * 7 / 32 + head / 2);
    Over(img, paint::RoundedRect(head / 4, std::max(2, n / 48), n / 96.f, paint::Solid(shade(skin, 0.6f))), n / 2 - head / 8,
         n * 7 / 32 + head * 3 / 4);
    // The shoulders reach past the round background, so the mask has to come after the last shape.
    CircleMask(img);
    return img;
}

}  // namespace

AvatarObjects BuildAvatar(engine::Scene& s, engine::Node* parent, const std::filesystem::path& file,
                          const BallContent& balls) {
    nlohmann::json j = content::LoadJson(file);
    Where at{file.string(), ""};
    AvatarObjects out;

    engine::Node* avatar = s.CreateNode("Player", parent);
    avatar->SetTag("Player");
    avatar->SetLayer(layers::kPlayer);
    auto* pc = avatar->AddComponent<PlayerController>();
    pc->mouseSensitivity = content::RequireIn(j, "mouseSensitivity", at, 0.001f, 100.f);
    pc->throwForwardForce = content::RequireIn(j, "throwForwardForce", at, 0.f, 1000.f);
    pc->throwUpForce = content::RequireIn(j, "throwUpForce", at, 0.f, 1000.f);
    pc->invertLook = content::Require<bool>(j, "invertLook", at);

    engine::Node* cam = s.CreateNode("FPSCamera", avatar);
    cam->SetTag("MainCamera");
    cam->SetLayer(layers::kPlayer);
    cam->SetLocalPosition(engine::Vec3(0.f, content::RequireIn(j, "eyeHeight", at, 0.f, 50.f), 0.f));
    // The look starts tilted a little down the map (verticalRotation up is positive).
    float lookDown = content::RequireIn(j, "lookDown", at, -89.f, 89.f);
    pc->verticalRotation = -lookDown;
    // The node's pitch has the opposite sign to `verticalRotation`: a lookDown of 10 gives -10
    // there and +10 here. Both must describe the same tilt.
    cam->SetLocalEulerAngles(engine::Vec3(lookDown, 0.f, 0.f));
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->fieldOfView = content::RequireIn(j, "fieldOfView", at, 10.f, 150.f);
    // A window taller than a phone keeps the phone's width of view: the map's sides, the
    // wild monsters and the exchange's pair stay in sight.
    camera->minAspect = content::OptionalIn(j, "minAspect", at, 0.f, 0.f, 10.f);
    camera->nearClip = 0.05f;
    pc->transMainCam = cam;
    pc->fpsCam = camera;

    const auto& hp = content::RequireNode(j, "handPos", at);
    // Parented to the camera, so whatever is held follows the look up and down.
    engine::Node* hand = s.CreateNode("HandPos", cam);
    hand->SetLocalPosition(wj::RequireVec3(hp, "position", at / "handPos"));
    hand->SetLocalEulerAngles(wj::RequireVec3(hp, "euler", at / "handPos"));
    pc->handPos = hand;

    // Both rigs steer the same camera node. The second starts disabled so that the two do not
    // compete for it.
    engine::Node* mainRig = s.CreateNode("VMainCam", avatar);
    pc->vMainCam = mainRig->AddComponent<CameraRig>();
    pc->vMainCam->cameraNode = cam;
    pc->vMainCam->restPitch = lookDown;
    engine::Node* subRig = s.CreateNode("VSubCam", avatar);
    pc->vSubCam = subRig->AddComponent<CameraRig>();
    pc->vSubCam->cameraNode = cam;
    pc->vSubCam->lookAtHeight = content::RequireIn(j, "bossViewLookHeight", at, -50.f, 50.f);
    pc->vSubCam->SetEnabled(false);

    pc->laserPrefab = balls.catchBeam;
    pc->freeMonsterFX = balls.freeMonsterFX;
    pc->ballPhysicMat = balls.ballPhysicMat;

    int size = content::RequireIn(j, "pictureSize", at, 16, 1024);
    const auto& pics = content::RequireList(j, "allAvatar", at, 1, 64);
    for (size_t i = 0; i < pics.size(); ++i) {
        Where w = (at / "allAvatar")[i];
        const auto& p = pics[i];
        std::string style = content::Require<std::string>(p, "hairStyle", w);
        // Checked here because Portrait would quietly draw an unknown style as short hair.
        if (style != "short" && style != "long" && style != "spiky")
            throw ContentError(w.file, w.path + ".hairStyle", "must be short, long or spiky");
        Bitmap img = Portrait(size, wj::RequireColor(p, "bg", w), wj::RequireColor(p, "skin", w), wj::RequireColor(p, "hair", w),
                              wj::RequireColor(p, "shirt", w), style);
        // Both lists grow together, so one index means the same picture in each.
        out.pictures.push_back(img);
        out.allAvatar.push_back(engine::ui::SpriteLibrary::Register(content::Require<std::string>(p, "name", w), img));
    }
    out.avatar = avatar;
    out.player = pc;
    out.mainCam = cam;
    return out;
}

}  // namespace scene
