/*
 * Builds the whole menu canvas from one UI JSON file: the sprites are painted in code, then each
 * screen, popup and hint gets its own node tree, and the results go into the returned struct and
 * the UIManager. Each builder makes a stretched root that is switched off, adds the screen's
 * component, creates the children and stores pointers to them in that component; button callbacks
 * hold the component's raw pointer and call its methods. Text and many colours come from the JSON,
 * and a bad entry throws with its path. The canvas stays off until everything is wired.
 */
#include "game/scene/screens_builder.h"

#include "game/ui/buff.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/render/image.h"
#include "engine/ui/builder.h"
#include "engine/ui/paint.h"
#include "game/scene/content_error.h"
#include "game/ui/layout_helpers.h"
#include "game/ui/p_daily_reward.h"
#include "game/ui/monster_view.h"
#include "game/ui/s_collection.h"
#include "game/ui/s_gloves.h"
#include "game/ui/s_shop.h"
#include "game/ui/s_spin.h"
#include "game/ui/s_exchange.h"
#include "game/scene/ui_parts.h"
#include "game/ui/popups.h"
#include "game/ui/s_home.h"
#include "game/ui/danger_warning.h"
#include "game/ui/s_ingame.h"
#include "game/ui/toast.h"
#include "game/ui/ui_manager.h"

using engine::Bitmap;
using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
namespace ui = engine::ui;
namespace paint = engine::ui::paint;
using nlohmann::json;

namespace {

using ui_parts::Label;
using ui_parts::Named;
using ui_parts::Picture;
using ui_parts::Pressable;

// ---- Pictures -------------------------------------------------------------------------------

const Color kWhite(1, 1, 1, 1);
// Translucent black stays black under any tint, so the white sprites that use it keep a dark edge
// whatever colour their image is given.
const Color kOutline(0.f, 0.f, 0.f, 0.38f);

// Paints `src` over `dst` with its top-left corner at (ox, oy).
void Stamp(Bitmap& dst, const Bitmap& src, int ox, int oy) {
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            int dx = ox + x, dy = oy + y;
            // Pixels outside the target are skipped, so an offset may be negative or the source
            // larger than the target.
            if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
            const uint8_t* s = src.at(x, y);
            uint8_t* d = dst.at(dx, dy);
            float sa = s[3] / 255.f, da = d[3] / 255.f;
            // Coverage of both layers together: half-covered paint over half-covered paint gives
            // 0.5 + 0.5 * 0.5 = 0.75.
            float a = sa + da * (1.f - sa);
            for (int c = 0; c < 3; ++c) {
                // Colours are stored unmultiplied, so the weighted sum is divided by the combined
                // alpha. White at half alpha over black at half alpha gives 127.5 / 0.75 = 170.
                // Where both are fully transparent the colour becomes 0, which avoids dividing by
                // zero.
                float v = a > 0.f ? (s[c] * sa + d[c] * da * (1.f - sa)) / a : 0.f;
                // Adding a half rounds to the nearest value; clamping first keeps the sum at 255.5
                // at most, which still truncates to 255.
                d[c] = uint8_t(std::clamp(v, 0.f, 255.f) + 0.5f);
            }
            d[3] = uint8_t(std::clamp(a * 255.f, 0.f, 255.f) + 0.5f);
        }
}

// Cuts `mask` out of `dst` (its coverage becomes transparent).
void Erase(Bitmap& dst, const Bitmap& mask, int ox, int oy) {
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            int dx = ox + x, dy = oy + y;
            if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
            uint8_t* d = dst.at(dx, dy);
            // Only alpha changes, and only the mask's alpha counts, not its colour. An opaque
            // pixel under a mask alpha of 128 keeps 127.
            d[3] = uint8_t(d[3] * (1.f - mask.at(x, y)[3] / 255.f) + 0.5f);
        }
}

// The offset is half the size difference: a 90 px picture lands at (3, 3) on a 96 px one. A larger
// source gives a negative offset, and Stamp clips it.
void Centered(Bitmap& dst, const Bitmap& src) { Stamp(dst, src, (dst.width - src.width) / 2, (dst.height - src.height) / 2); }
// `dx` and `dy` shift the hole from the centre, in pixels.
void EraseCentered(Bitmap& dst, const Bitmap& src, int dx = 0, int dy = 0) {
    Erase(dst, src, (dst.width - src.width) / 2 + dx, (dst.height - src.height) / 2 + dy);
}

// The caller gives both ends of the gradient here. The shadow argument is both offset and switch:
// zero leaves the style's shadow as Gradient set it.
paint::Style Shaded(Color top, Color bottom, Color outline, float width, float gloss = 0.f, float shadow = 0.f) {
    paint::Style s = paint::Gradient(top, bottom, outline, width);
    s.gloss = gloss;
    if (shadow > 0.f) {
        s.shadow = Color(0, 0, 0, 0.35f);
        s.shadowOffset = shadow;
    }
    return s;
}

Color Darker(Color c, float f) { return Color(c.r * f, c.g * f, c.b * f, c.a); }

// White icons, 96 px, tinted by nothing: they sit on coloured buttons.
Bitmap Icon(const std::string& name) {
    // Each branch draws with two coordinate systems. Stamp and Erase take pixels from the top-left
    // corner with y down, while Polygon and Strokes take points from -1 to 1 around the centre
    // with y up. A name without a branch gives the blank square it starts from.
    const int S = 96;
    auto white = paint::Solid(kWhite);
    Bitmap img(S, S);
    if (name == "gear") {
        img = paint::Star(S, 9, 0.78f, white);
        // Holes are cut through rather than painted, so the colour of the button shows inside the
        // white shape.
        EraseCentered(img, paint::Circle(34, white));
    } else if (name == "gift") {
        Stamp(img, paint::RoundedRect(70, 48, 6, white), 13, 40);
        Stamp(img, paint::RoundedRect(82, 20, 6, white), 7, 20);
        Stamp(img, paint::Circle(26, white), 22, 2);
        Stamp(img, paint::Circle(26, white), 48, 2);
        // Both cuts come after the stamps, since a later stamp would fill them again. The first
        // opens a 5 px slit between lid and box at row 38, the second an 8 px ribbon from row 18
        // down; the part of it that hangs below the picture is clipped.
        Bitmap gap(S, 5);
        for (auto& p : gap.pixels) p = 255;
        Erase(img, gap, 0, 38);
        Bitmap ribbon(8, S);
        for (auto& p : ribbon.pixels) p = 255;
        Erase(img, ribbon, 44, 18);
    } else if (name == "coin") {
        img = paint::Circle(S - 6, white);
        // The disc is only 90 px across, so it is moved onto a full 96 px square; that way the
        // icon keeps the size and centring of the others.
        Bitmap big(S, S);
        Centered(big, img);
        img = big;
        EraseCentered(img, paint::Ring(70, 5, white));
        EraseCentered(img, paint::Glyph(U'$', 56, kWhite, true));
    } else if (name == "book") {
        // The two pages mirror each other and stop at -0.06 and 0.06, which leaves a spine gap of
        // about 6 px.
        img = paint::Polygon(S, {{-0.92f, 0.62f}, {-0.06f, 0.78f}, {-0.06f, -0.82f}, {-0.92f, -0.62f}}, white);
        Stamp(img, paint::Polygon(S, {{0.06f, 0.78f}, {0.92f, 0.62f}, {0.92f, -0.62f}, {0.06f, -0.82f}}, white), 0, 0);
        Bitmap star = paint::Star(30, 5, 0.45f, white);
        // A 30 px star at column 56 lies within the right page, whose left edge is near column 51.
        Erase(img, star, 56, 30);
    } else if (name == "glove") {
        img = paint::Polygon(S, {{-0.55f, -0.9f}, {-0.6f, 0.25f}, {-0.5f, 0.75f}, {-0.2f, 0.92f}, {0.15f, 0.9f}, {0.4f, 0.6f},
                                 {0.45f, 0.15f}, {0.72f, 0.42f}, {0.9f, 0.3f}, {0.55f, -0.35f}, {0.5f, -0.9f}},
                            white);
        Bitmap cuff(S, 6);
        for (auto& p : cuff.pixels) p = 255;
        Erase(img, cuff, 0, 72);
    } else if (name == "wheel") {
        img = paint::Ring(S - 4, 10, white);
        Bitmap big(S, S);
        Centered(big, img);
        img = big;
        // Each stroke is a full diameter, so four of them 45 degrees apart make eight spokes. They
        // reach 0.85, into the rim.
        std::vector<std::vector<Vec2>> spokes;
        for (int i = 0; i < 4; ++i) {
            float a = float(i) * 3.14159265f / 4.f;
            spokes.push_back({{std::cos(a) * 0.85f, std::sin(a) * 0.85f}, {-std::cos(a) * 0.85f, -std::sin(a) * 0.85f}});
        }
        Stamp(img, paint::Strokes(S, spokes, 6, white), 0, 0);
        // The hub goes on last and covers the point where the spokes cross.
        Centered(img, paint::Circle(24, white));
    } else if (name == "swords") {
        img = paint::Strokes(S, {{{-0.8f, -0.8f}, {0.75f, 0.75f}}, {{0.8f, -0.8f}, {-0.75f, 0.75f}}}, 10, white);
        // Short strokes across the lower ends of the blades make the guards.
        Stamp(img, paint::Strokes(S, {{{-0.75f, -0.35f}, {-0.35f, -0.75f}}, {{0.75f, -0.35f}, {0.35f, -0.75f}}}, 9, white), 0, 0);
    } else if (name == "leaf") {
        std::vector<Vec2> pts;
        // The upper edge, left to right: a sine arch plus a slope that tilts the leaf. The ends
        // lie at (-0.85, -0.3) and (0.85, 0.3), the middle at (0, 0.55).
        for (int i = 0; i <= 16; ++i) {
            float t = float(i) / 16.f;
            pts.push_back({-0.85f + 1.7f * t, 0.55f * std::sin(t * 3.14159265f) + (t - 0.5f) * 0.6f});
        }
        // The lower edge runs back from right to left and leaves out both tips, which the first
        // loop already added; otherwise the outline would hold them twice.
        for (int i = 15; i >= 1; --i) {
            float t = float(i) / 16.f;
            pts.push_back({-0.85f + 1.7f * t, -0.55f * std::sin(t * 3.14159265f) + (t - 0.5f) * 0.6f});
        }
        img = paint::Polygon(S, pts, white);
        Erase(img, paint::Strokes(S, {{{-0.7f, -0.4f}, {0.7f, 0.4f}}}, 4, white), 0, 0);
    } else if (name == "flame") {
        img = paint::Polygon(S, {{0.f, 0.95f}, {0.3f, 0.45f}, {0.62f, 0.15f}, {0.7f, -0.35f}, {0.45f, -0.8f}, {0.f, -0.95f},
                                 {-0.45f, -0.8f}, {-0.7f, -0.35f}, {-0.55f, 0.1f}, {-0.3f, 0.0f}, {-0.2f, 0.5f}},
                            white);
        // The inner flame is a 40 px cut at column 28, so it is centred on column 48, the middle
        // of the icon.
        Erase(img, paint::Polygon(40, {{0.f, 0.9f}, {0.6f, -0.2f}, {0.f, -0.9f}, {-0.6f, -0.2f}}, white), 28, 48);
    } else if (name == "drop") {
        std::vector<Vec2> pts{{0.f, 0.95f}};
        // After the tip at the top come 21 points of an arc of radius 0.62 around (0, -0.3). It
        // starts at the right near (0.58, -0.09), passes the bottom at (0, -0.92) and ends at the
        // left near (-0.58, -0.09); the polygon closes back to the tip.
        for (int i = 0; i <= 20; ++i) {
            float a = -0.35f + float(i) / 20.f * (3.14159265f + 0.7f);
            // The two quarter turns cancel and the half turn is undone by the factor -1, so x is
            // simply 0.62 * cos(a).
            pts.push_back({0.62f * std::cos(a - 3.14159265f / 2.f + 3.14159265f / 2.f + 3.14159265f) * -1.f,
                           -0.3f + 0.62f * std::sin(-a)});
        }
        img = paint::Polygon(S, pts, white);
        Erase(img, paint::Circle(16, white), 54, 50);
    } else if (name == "note") {
        Stamp(img, paint::Circle(34, white), 18, 56);
        Stamp(img, paint::Circle(34, white), 54, 46);
        // The stems have to meet the heads stamped above in pixels. The first head is centred on
        // pixel (35, 73), which is (-0.27, -0.52) in stroke units, and its stem starts at (-0.26,
        // -0.45). Moving one means converting and moving the other.
        Stamp(img, paint::Strokes(S, {{{-0.26f, -0.45f}, {-0.26f, 0.7f}, {0.5f, 0.88f}, {0.5f, -0.25f}}}, 9, white), 0, 0);
    } else if (name == "speaker") {
        img = paint::Polygon(S, {{-0.85f, 0.3f}, {-0.45f, 0.3f}, {0.05f, 0.75f}, {0.05f, -0.75f}, {-0.45f, -0.3f}, {-0.85f, -0.3f}}, white);
        Stamp(img, paint::Strokes(S, {{{0.3f, 0.3f}, {0.42f, 0.f}, {0.3f, -0.3f}}, {{0.55f, 0.6f}, {0.75f, 0.f}, {0.55f, -0.6f}}}, 7, white), 0, 0);
    } else if (name == "phone") {
        Stamp(img, paint::RoundedRect(44, 78, 9, white), 26, 9);
        // The cut leaves 6 px at the sides, 9 px at the top and 17 px at the bottom.
        Erase(img, paint::RoundedRect(32, 52, 4, white), 32, 18);
        Stamp(img, paint::Strokes(S, {{{-0.72f, 0.4f}, {-0.86f, 0.15f}, {-0.72f, -0.1f}, {-0.86f, -0.35f}},
                                      {{0.72f, 0.4f}, {0.86f, 0.15f}, {0.72f, -0.1f}, {0.86f, -0.35f}}},
                                  5, white),
              0, 0);
    } else if (name == "hand") {
        img = paint::Polygon(S, {{-0.3f, 0.9f}, {-0.05f, 0.9f}, {-0.05f, 0.15f}, {0.55f, 0.0f}, {0.6f, -0.5f}, {0.35f, -0.95f},
                                 {-0.35f, -0.95f}, {-0.7f, -0.3f}, {-0.3f, -0.1f}},
                            white);
    }
    return img;
}

// The sprites that the screens share, painted once by PaintArt and passed to the builders by const
// reference. `icons` is keyed by the names the JSON uses for the home buttons, so renaming a key
// breaks the content too.
struct Art {
    ui::SpritePtr square, round, play, panel, ribbon, pill, hint, close, badge, green, gray, superBoss, toggleOn, toggleOff,
        levelBadge, crossHair, alert, dim;
    std::map<std::string, ui::SpritePtr> icons;
};

// Reads red, green, blue and alpha in that order; `at` must already point at the object that holds
// the field.
Color ReadColor(const json& j, const char* field, const content::Where& at) {
    auto v = content::RequireColorList(j, field, at);
    return Color(v[0], v[1], v[2], v[3]);
}

// All colours are read before the first sprite is painted, so a bad one stops the work early. Two
// kinds of sprites result: square, round, panel, ribbon and pill are near white and take their
// colour from the image that shows them, while play, close, the markers and the toggles have
// theirs painted in and are normally shown untinted.
Art PaintArt(const json& colors, const content::Where& at) {
    Art a;
    Color reached = ReadColor(colors, "markerReached", at / "colors");
    Color ahead = ReadColor(colors, "markerAhead", at / "colors");
    Color boss = ReadColor(colors, "markerSuperBoss", at / "colors");
    Color play = ReadColor(colors, "play", at / "colors");
    Color on = ReadColor(colors, "toggleOn", at / "colors");
    Color off = ReadColor(colors, "toggleOff", at / "colors");
    Color close = ReadColor(colors, "close", at / "colors");
    Color badge = ReadColor(colors, "levelBadge", at / "colors");
    Color alert = ReadColor(colors, "highlight", at / "colors");

    a.square = Named("VmSquare", [] { return paint::RoundedRect(128, 128, 30, Shaded(kWhite, Color(0.78f, 0.78f, 0.8f, 1), kOutline, 4, 0.5f, 5)); },
                     engine::Vec4(36));
    a.round = Named("VmRound", [] { return paint::Circle(128, Shaded(kWhite, Color(0.8f, 0.8f, 0.84f, 1), kOutline, 4, 0.4f, 4)); });
    a.play = Named("VmPlay", [play] {
        return paint::RoundedRect(256, 112, 48, Shaded(Color::Lerp(play, kWhite, 0.25f), Darker(play, 0.78f), Darker(play, 0.45f), 6, 0.55f, 7));
    }, engine::Vec4(56));
    a.panel = Named("VmPanel", [] { return paint::RoundedRect(128, 128, 40, Shaded(kWhite, Color(0.93f, 0.91f, 0.88f, 1), Color(0.45f, 0.3f, 0.2f, 0.8f), 5, 0.f, 8)); },
                    engine::Vec4(48));
    a.ribbon = Named("VmRibbon", [] { return paint::RoundedRect(128, 96, 30, Shaded(kWhite, Color(0.82f, 0.8f, 0.8f, 1), kOutline, 5, 0.5f, 5)); },
                     engine::Vec4(40));
    // The 31 on each side leaves 2 of the 64 px in the middle, so the round ends keep their shape
    // when the pill is drawn long.
    a.pill = Named("VmPill", [] { return paint::RoundedRect(64, 64, 30, paint::Solid(kWhite)); }, engine::Vec4(31));
    a.hint = Named("VmHint", [] { return paint::RoundedRect(96, 96, 34, paint::Gradient(kWhite, kWhite, Color(1, 1, 1, 0.9f), 4)); },
                   engine::Vec4(40));
    a.close = Named("VmClose", [close] {
        Bitmap b = paint::Circle(96, Shaded(Color::Lerp(close, kWhite, 0.2f), Darker(close, 0.8f), kWhite, 6, 0.3f, 4));
        // The centred place would be (20, 20); the cross sits 2 px higher, away from the shadow at
        // the bottom of the disc.
        Stamp(b, paint::Cross(56, 11, paint::Solid(kWhite)), 20, 18);
        return b;
    });
    a.badge = Named("VmAlert", [alert] {
        Bitmap b = paint::Circle(64, Shaded(alert, Darker(alert, 0.8f), kWhite, 5));
        Centered(b, paint::Glyph(U'!', 42, kWhite, true));
        return b;
    });
    a.green = Named("VmMarkerReached", [reached] {
        Bitmap b = paint::Circle(96, Shaded(Color::Lerp(reached, kWhite, 0.2f), Darker(reached, 0.8f), kWhite, 7, 0.3f));
        Stamp(b, paint::Check(56, 10, paint::Solid(kWhite)), 20, 22);
        return b;
    });
    a.gray = Named("VmMarkerAhead", [ahead] { return paint::Circle(96, Shaded(ahead, Darker(ahead, 0.8f), Color(1, 1, 1, 0.9f), 7)); });
    a.superBoss = Named("VmMarkerSuperBoss", [boss] {
        Bitmap b = paint::Circle(112, Shaded(Color::Lerp(boss, kWhite, 0.2f), Darker(boss, 0.75f), Color(1.f, 0.85f, 0.3f, 1), 8, 0.3f));
        Stamp(b, paint::Star(64, 5, 0.45f, paint::Solid(Color(1.f, 0.88f, 0.3f, 1))), 24, 22);
        return b;
    });
    a.levelBadge = Named("VmLevelBadge", [badge] {
        return paint::Circle(128, Shaded(Color::Lerp(badge, kWhite, 0.3f), Darker(badge, 0.8f), Color(0.55f, 0.3f, 0.05f, 0.9f), 7, 0.4f, 4));
    });
    // One painter for both states. The 62 px knob keeps a 7 px margin in the 160 x 76 track: it
    // starts at x = 160 - 62 - 7 = 91 when on and at 7 when off, and (76 - 62) / 2 = 7 centres it
    // vertically.
    auto toggle = [](Color c, bool isOn) {
        Bitmap b = paint::RoundedRect(160, 76, 38, Shaded(Color::Lerp(c, kWhite, 0.15f), Darker(c, 0.8f), Darker(c, 0.5f), 5));
        Bitmap knob = paint::Circle(62, Shaded(kWhite, Color(0.88f, 0.88f, 0.9f, 1), Color(0, 0, 0, 0.25f), 3));
        Stamp(b, knob, isOn ? 160 - 62 - 7 : 7, 7);
        return b;
    };
    a.toggleOn = Named("VmToggleOn", [=] { return toggle(on, true); });
    a.toggleOff = Named("VmToggleOff", [=] { return toggle(off, false); });
    a.crossHair = Named("VmCrossHair", [] {
        Bitmap b = paint::Ring(96, 7, paint::Solid(Color(1, 1, 1, 0.95f)));
        Centered(b, paint::Circle(14, paint::Solid(kWhite)));
        // Four ticks from 0.62 to 0.98 of the radius cross the ring at the top, bottom, right and
        // left.
        Stamp(b, paint::Strokes(96, {{{0.f, 0.62f}, {0.f, 0.98f}}, {{0.f, -0.62f}, {0.f, -0.98f}}, {{0.62f, 0.f}, {0.98f, 0.f}}, {{-0.62f, 0.f}, {-0.98f, 0.f}}}, 6,
                                paint::Solid(kWhite)),
              0, 0);
        return b;
    });
    // These names must match the branches of Icon, because a name unknown there gives a blank
    // picture. Capturing the pointer `n` by value is enough, as string literals live for the whole
    // program.
    for (const char* n : {"gear", "gift", "coin", "book", "glove", "wheel", "swords", "leaf", "flame", "drop", "note", "speaker", "phone", "hand"})
        a.icons[n] = Named(std::string("VmIcon_") + n, [n] { return Icon(n); });
    // This one is looked up rather than painted, so the sprite library has to hold "Arrow" before
    // this runs.
    a.icons["arrow"] = ui::SpriteLibrary::Find("Arrow");
    // Points up when unrotated; the play button turns it right and some hints turn it down.
    a.icons["triangle"] = Named("VmTriangle", [] { return paint::Triangle(64, paint::Solid(kWhite)); });
    return a;
}

// ---- Layout helpers ---------------------------------------------------------------------------

ui::RectTransform* Full(Node* parent, const std::string& name) {
    auto* rt = ui::CreateRect(parent, name);
    rt->Stretch();
    return rt;
}

// Positions count from the anchor, with y up: anchor (0, 1) with position (75, -75) means 75 in
// from the left edge and 75 down from the top. The size passed here replaces the one the node was
// created with, so both are usually written the same.
ui::RectTransform* Anchored(ui::RectTransform* rt, Vec2 anchor, Vec2 pos, Vec2 size, Vec2 pivot = Vec2(0.5f)) {
    rt->SetAnchor(anchor).SetPivot(pivot).SetPosition(pos).SetSize(size);
    return rt;
}

// A pressable picture: the image is the button's graphic.
void Rotate(Node* n, float degrees) { n->SetLocalEulerAngles(Vec3(0.f, 0.f, degrees)); }

// A coloured square button with a white icon and a caption under it.
ui::Button* IconButton(Node* parent, const std::string& name, const std::string& caption, const ui::SpritePtr& icon, Color color,
                       const Art& art, Vec2 pos, std::function<void()> onClick) {
    const float size = 112.f;
    auto* bg = Picture(parent, name, art.square, pos, Vec2(size), color);
    auto* b = Pressable(bg, std::move(onClick));
    Picture(bg->node(), "Icon", icon, Vec2(0.f, 3.f), Vec2(size * 0.6f));
    // The caption is centred 76 below the button's middle and spans 57 to 95 below it. In a column
    // with a step of 150 the next button starts at 94, so the two just touch.
    auto* t = Label(bg->node(), "Caption", caption, Vec2(0.f, -size * 0.5f - 20.f), Vec2(170.f, 38.f), 26.f);
    t->wrap = false;
    return b;
}

std::string Text(const json& j, const char* field, const content::Where& at) { return content::Require<std::string>(j, field, at); }

// ---- Screens ----------------------------------------------------------------------------------

SHome* BuildHome(Node* parent, const json& j, const json& colors, const content::Where& at, const Art& art) {
    Node* root = Full(parent, "SHome")->node();
    // Switched off before the component is added, and no code in this file switches it on again:
    // showing a screen is left to others.
    root->SetActive(false);
    auto* home = root->AddComponent<SHome>();
    home->greenLvSprite = art.green;
    home->grayLvSprite = art.gray;
    home->quitHint = Text(j, "quitHint", at / "home");
    home->quitSeconds = content::Require<float>(j, "quitSeconds", at / "home");

    // Level group: badge with the number, then the four markers on a strip.
    auto* group = Anchored(ui::CreateRect(root, "groupShowLevel"), Vec2(0.f, 1.f), Vec2(75.f, -150.f), Vec2(570.f, 100.f), Vec2(0.f, 0.5f));
    home->groupShowLevel = group;
    Color strip = ReadColor(colors, "levelStrip", at / "colors");
    // Re-anchors an element to the middle of its parent's left edge and sets x only, leaving y as
    // it was. That is why the pictures below are created at (0, 0) and moved afterwards.
    auto leftOf = [](engine::Component* c, float x) {
        auto* rt = c->node()->GetComponent<ui::RectTransform>();
        rt->SetAnchor(Vec2(0.f, 0.5f));
        rt->anchoredPosition.x = x;
    };
    // The super-boss marker comes first so the strip's extension lies under the main strip.
    auto* last = ui::CreateRect(group->node(), "lastImgLevel", Vec2(0.f), Vec2(1.f));
    leftOf(last, 0.f);
    // This end piece spans 495 to 645 and the main strip 55 to 555, so they overlap by 60 and the
    // strip's round end lies over the joint.
    auto* ext = Picture(last->node(), "Strip", art.pill, Vec2(570.f, 0.f), Vec2(150.f, 64.f), strip);
    ext->node()->GetComponent<ui::RectTransform>()->SetAnchor(Vec2(0.f, 0.5f));
    auto* boss = Picture(last->node(), "Marker", art.superBoss, Vec2(615.f, 0.f), Vec2(88.f));
    boss->node()->GetComponent<ui::RectTransform>()->SetAnchor(Vec2(0.f, 0.5f));
    // The node is kept rather than the image, so that the end piece and its marker can be switched
    // together.
    home->lastImgLevel = last->node();
    auto* bar = Picture(group->node(), "Strip", art.pill, Vec2(0.f), Vec2(500.f, 64.f), strip);
    leftOf(bar, 305.f);
    // Spans 162 to 522, which joins the markers centred at 170 and 515.
    auto* line = Picture(group->node(), "Line", art.pill, Vec2(0.f), Vec2(360.f, 10.f), Color(1, 1, 1, 0.45f));
    leftOf(line, 342.f);
    // Sized so the HUD's back button above it stays clear.
    auto* badge = Picture(group->node(), "Badge", art.levelBadge, Vec2(0.f), Vec2(80.f));
    leftOf(badge, 54.f);
    badge->node()->GetComponent<ui::RectTransform>()->anchoredPosition.y = -8.f;
    Label(badge->node(), "Caption", Text(j, "levelCaption", at / "home"), Vec2(0.f, 19.f), Vec2(80.f, 20.f), 15.f);
    // As wide as the coin's face at that height, so three digits shrink to fit inside its rim.
    home->txtCurrentLevel = Label(badge->node(), "txtCurrentLevel", "1", Vec2(0.f, -7.f), Vec2(54.f, 42.f), 36.f);
    home->txtCurrentLevel->wrap = false;
    home->txtCurrentLevel->bestFit = true;
    home->txtCurrentLevel->minFontSize = 20.f;
    for (size_t i = 0; i < 4; ++i) {
        auto* m = Picture(group->node(), "imgLevel" + std::to_string(i), art.gray, Vec2(0.f), Vec2(i == 3 ? 70.f : 60.f));
        // The centres fall at 170, 285, 400 and 515; the fourth marker is drawn at 70 instead of
        // 60.
        leftOf(m, 170.f + 115.f * float(i));
        home->imgLevel[i] = m;
    }

    // Play button, sliding up from below.
    auto* play = Picture(root, "btnPlay", art.play, Vec2(0.f), Vec2(380.f, 136.f));
    // Centred 385 above the bottom edge, the button covers 317 to 453. The toast below it and the
    // PTutorial5 hint above it are placed by these two edges, so they have to move along with it.
    Anchored(play->node()->GetComponent<ui::RectTransform>(), Vec2(0.5f, 0.f), Vec2(0.f, 385.f), Vec2(380.f, 136.f));
    Pressable(play, [home] { home->BtnPlay(); });
    Picture(play->node(), "Icon", art.icons.at("triangle"), Vec2(-104.f, 4.f), Vec2(54.f));
    // Takes the newest child, so it must directly follow the line that makes the icon; another
    // child added between them would be turned instead.
    Rotate(play->node()->children().back().get(), -90.f);
    Label(play->node(), "Text", Text(j, "playLabel", at / "home"), Vec2(24.f, 4.f), Vec2(240.f, 100.f), 64.f)->wrap = false;
    home->btnPlay = play->node()->GetComponent<ui::RectTransform>();

    // The two columns; each group is a screen-sized rectangle so it can slide in whole.
    std::map<std::string, std::function<void()>> actions{
        {"Settings", [home] { home->BtnSettings(); }}, {"Daily", [home] { home->BtnDaily(); }},
        {"Shop", [home] { home->BtnShop(); }},         {"Collection", [home] { home->BtnCollection(); }},
        {"Gloves", [home] { home->BtnGloves(); }},     {"Spin", [home] { home->BtnSpin(); }},
        {"Arena", [home] { home->BtnArena(); }},       {"GrassMap", [home] { home->BtnGrassMap(); }},
        {"FireMap", [home] { home->BtnFireMap(); }},   {"WaterMap", [home] { home->BtnWaterMap(); }},
    };
    // Builds one column from a JSON list. The group is a 720 x 1280 rectangle whose centre lies
    // half that size in from a top corner, so it covers a screen of that size exactly, and `x`
    // counts from its middle: -282 is 78 from the left edge.
    auto column = [&](const char* name, Vec2 anchor, Vec2 pos, float x, const char* field) {
        auto* g = Anchored(ui::CreateRect(root, name), anchor, pos, Vec2(720.f, 1280.f));
        const json& list = content::RequireList(j, field, at / "home", 0, 16);
        // Built from the bottom up, so each caption draws over the top edge of the button below
        // it instead of under it (descenders stay visible).
        for (size_t i = list.size(); i-- > 0;) {
            // The loop condition has already lowered `i`, so it runs from the last entry to 0 and
            // an empty list adds nothing. The path built here names the exact entry in an error.
            auto w = at / "home" / field;
            auto wi = w[i];
            std::string id = Text(list[i], "id", wi);
            auto act = actions.find(id);
            // The ids are a fixed set because each needs a callback from the map above; anything
            // else in the JSON is refused with its path.
            if (act == actions.end()) throw content::ContentError(at.file, (wi / "id").path, "names no home button: " + id);
            std::string icon = Text(list[i], "icon", wi);
            // Checked here because the lookup with at() below would throw without saying which
            // entry of the file is wrong.
            if (!art.icons.count(icon)) throw content::ContentError(at.file, (wi / "icon").path, "names no icon: " + icon);
            // The place depends on the index and not on the building order: entry 0 is at 330,
            // entry 1 at 180, entry 2 at 30.
            auto* b = IconButton(g->node(), "btn" + id, Text(list[i], "label", wi), art.icons.at(icon), ReadColor(list[i], "color", wi), art,
                                 Vec2(x, 330.f - 150.f * float(i)), act->second);
            // A caption wider than its button moves inward, so it keeps the button's margin
            // from the window's edge instead of touching it.
            if (engine::Node* cap = b->node()->Find("Caption")) {
                // Half the caption's width less half the button's 112. A caption 150 wide sticks
                // out by 75 - 56 = 19, so it moves 19 to the right in the left column and 19 to
                // the left in the right one.
                float over = cap->GetComponent<ui::Text>()->PreferredSize().x * 0.5f - 56.f;
                if (over > 0.f) ui::RectTransform::Of(cap)->anchoredPosition.x += x < 0.f ? over : -over;
            }
            // These three buttons carry an alert mark, hidden at first. If the JSON leaves one of
            // them out, the matching pointers in `home` keep their defaults.
            if (id == "Daily" || id == "Shop" || id == "Collection") {
                auto* fx = Picture(b->node(), "FX", art.badge, Vec2(44.f, 44.f), Vec2(40.f));
                fx->node()->SetActive(false);
                if (id == "Daily") home->btnDailyFX = fx->node(), home->btnDaily = b->node();
                if (id == "Shop") home->btnShopFX = fx->node();
                if (id == "Collection") home->btnCollectionFX = fx->node();
            }
        }
        return g;
    };
    home->groupLeftBtn = column("groupLeftBtn", Vec2(0.f, 1.f), Vec2(360.f, -640.f), -282.f, "leftButtons");
    home->groupRightBtn = column("groupRightBtn", Vec2(1.f, 1.f), Vec2(-360.f, -640.f), 282.f, "rightButtons");

    // Debug: grants every monster of the catalogue.
    auto* dbg = Picture(root, "btnGetAllMonster", art.pill, Vec2(0.f), Vec2(96.f, 48.f), Color(0.f, 0.f, 0.f, 0.28f));
    Anchored(dbg->node()->GetComponent<ui::RectTransform>(), Vec2(1.f, 1.f), Vec2(-60.f, -36.f), Vec2(96.f, 48.f));
    Pressable(dbg, [home] { home->BtnGetAllMonster(); });
    home->btnGetAllMonster = dbg->node();
    Label(dbg->node(), "Text", Text(j, "debugLabel", at / "home"), Vec2(0.f), Vec2(96.f, 48.f), 22.f, Color(1, 1, 1, 0.8f), false);
    return home;
}

// The buff card: a card face per buff (a coloured card with its sign and name), the buff
// monster's portrait on the monster card, and the card as its own button.
Buff* BuffCardPrototype(engine::Scene& scene) {
    struct Face { const char* sign; const char* caption; Color top, bottom; };
    // Static because the face callback below reads the table long after this function has
    // returned. The index is the id passed to that callback, so the order matters.
    static const Face faces[] = {
        {"+HP", "Health", Color(0.36f, 0.85f, 0.42f), Color(0.12f, 0.55f, 0.25f)},
        {"DMG", "Damage", Color(0.98f, 0.45f, 0.32f), Color(0.75f, 0.16f, 0.14f)},
        {"SPD", "Attack speed", Color(0.99f, 0.8f, 0.25f), Color(0.85f, 0.5f, 0.08f)},
        {"RNG", "Attack range", Color(0.4f, 0.7f, 1.f), Color(0.16f, 0.36f, 0.85f)},
        {"+1", "Extra monster", Color(0.8f, 0.5f, 1.f), Color(0.48f, 0.22f, 0.8f)},
    };
    std::vector<ui::SpritePtr> faceSprites;
    for (int i = 0; i < 5; ++i)
        faceSprites.push_back(Named("BuffFace" + std::to_string(i), [&] {
            return paint::RoundedRect(260, 360, 34.f, Shaded(faces[i].top, faces[i].bottom, Color(1, 1, 1, 0.9f), 6.f, 0.25f));
        }));
    // The sprites are captured by value, so the template keeps its own pointers to them. Each run
    // builds a separate card with its own labels and callbacks.
    engine::TemplatePtr tpl = engine::MakeTemplate("BuffCard", [faceSprites](engine::Scene&, Node* parent) {
        auto* bg = ui::CreateImage(parent, "BuffCard", Vec2(0.f), Vec2(260.f, 360.f), kWhite);
        Node* card = bg->node();
        // Shows the first face until another is chosen.
        bg->sprite = faceSprites[0];
        auto* buff = card->AddComponent<Buff>();
        buff->thisImg = bg;
        buff->thisRectTransform = card->GetComponent<ui::RectTransform>();
        buff->buffFaces = faceSprites;
        auto* sign = Label(card, "Sign", "", Vec2(0.f, 70.f), Vec2(240.f, 120.f), 84.f);
        sign->wrap = false;
        auto* caption = Label(card, "Caption", "", Vec2(0.f, -120.f), Vec2(240.f, 60.f), 30.f);
        caption->wrap = false;
        buff->subImg = Picture(card, "MonsterPortrait", nullptr, Vec2(0.f, 10.f), Vec2(150.f));
        // The card's background is the button, so a press anywhere on the card chooses it.
        buff->button = Pressable(bg, [buff] { buff->ChooseThisBuff(); });
        // The labels belong to the same card as the callback. An id outside 0 to 4 is ignored and
        // the old text stays. Id 4 gets no sign, since the monster portrait takes that space on
        // its card.
        buff->onFace = [sign, caption](int id) {
            if (id < 0 || id >= 5) return;
            sign->SetText(id == 4 ? "" : faces[id].sign);
            caption->SetText(faces[id].caption);
        };
        return card;
    });
    Node* proto = scene.CreatePrefab(tpl);
    // Passes a null on when no prefab node was made, instead of reading through it.
    return proto ? proto->GetComponent<Buff>() : nullptr;
}

SIngame* BuildIngame(Node* parent, const json& j, const content::Where& at, const Art& art) {
    Node* root = Full(parent, "SIngame")->node();
    root->SetActive(false);
    auto* hud = root->AddComponent<SIngame>();
    // The red edge of a wild monster close by (the scene puts it on the touch field's canvas,
    // under the bar and the HUD).
    {
        // Only red, green and blue are used; the alpha of the picture comes from the distance to
        // the edge.
        auto danger = content::RequireColorList(j, "danger", at / "ingame");
        Color red(danger[0], danger[1], danger[2], 1.f);
        auto edge = Named("VmDangerEdge", [red] {
            const int n = 128;
            Bitmap b(n, n);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    // Maps pixel centres to -1..1 on both axes: column 0 gives about -0.992 and
                    // column 127 about 0.992, so the picture is symmetric.
                    float u = (float(x) + 0.5f) / (n * 0.5f) - 1.f, v = (float(y) + 0.5f) / (n * 0.5f) - 1.f;
                    // A fourth-power distance follows a rounded square instead of a circle, so the
                    // glow keeps to the edges: 0 in the centre, 1 at the middle of a side and
                    // about 1.19 in a corner.
                    float d = std::pow(std::pow(std::abs(u), 4.f) + std::pow(std::abs(v), 4.f), 0.25f);
                    // Clear up to 0.6 and full from 1 on, which also covers the corners. At 0.8
                    // this gives 0.5, and the smooth curve below turns that into an alpha of 127.
                    float t = std::clamp((d - 0.6f) / 0.4f, 0.f, 1.f);
                    uint8_t* px = b.at(x, y);
                    px[0] = uint8_t(red.r * 255.f);
                    px[1] = uint8_t(red.g * 255.f);
                    px[2] = uint8_t(red.b * 255.f);
                    px[3] = uint8_t(t * t * (3.f - 2.f * t) * 255.f);
                }
            return b;
        });
        // The tint's alpha of zero hides the picture, and the image is also disabled below, so
        // nothing is drawn until the warning raises them.
        auto* img = Picture(root, "dangerEdge", edge, Vec2(0.f), Vec2(720.f, 1280.f), Color(1.f, 1.f, 1.f, 0.f));
        // The square picture is stretched to the whole screen, so the band is wider along the
        // longer axis.
        img->node()->GetComponent<ui::RectTransform>()->Stretch();
        auto* warn = img->node()->AddComponent<DangerWarning>();
        warn->vignette = img;
        img->SetEnabled(false);
        hud->dangerWarning = warn;
    }
    hud->crossHair = Picture(root, "crossHair", art.crossHair, Vec2(0.f, 60.f), Vec2(72.f));

    auto* back = Picture(root, "btnBack", art.round, Vec2(0.f), Vec2(84.f), Color(0.22f, 0.3f, 0.44f, 1.f));
    Anchored(back->node()->GetComponent<ui::RectTransform>(), Vec2(0.f, 1.f), Vec2(75.f, -75.f), Vec2(84.f));
    hud->btnBack = Pressable(back, [hud] { hud->BtnBack(); });
    hud->backButton = hud->btnBack;
    auto* arrow = Picture(back->node(), "Icon", art.icons.at("arrow"), Vec2(-2.f, 2.f), Vec2(46.f));
    // The same arrow sprite turned half round, so that it points back.
    Rotate(arrow->node(), 180.f);

    auto* skip = Picture(root, "btnSkip", art.square, Vec2(0.f), Vec2(150.f, 70.f), Color(0.98f, 0.6f, 0.16f, 1.f));
    Anchored(skip->node()->GetComponent<ui::RectTransform>(), Vec2(1.f, 1.f), Vec2(-95.f, -75.f), Vec2(150.f, 70.f));
    hud->btnSkip = Pressable(skip, [hud] { hud->BtnSkipLevel(); });
    Label(skip->node(), "Text", Text(j, "skip", at / "ingame"), Vec2(0.f, 2.f), Vec2(150.f, 70.f), 32.f)->wrap = false;
    // Hidden on its own, so showing the HUD does not show it.
    skip->node()->SetActive(false);

    auto* no = Picture(root, "btnNo", art.square, Vec2(0.f, -300.f), Vec2(300.f, 84.f), Color(0.6f, 0.62f, 0.68f, 1.f));
    Pressable(no, [hud] { hud->BtnNo(); });
    Label(no->node(), "Text", Text(j, "no", at / "ingame"), Vec2(0.f, 2.f), Vec2(300.f, 84.f), 34.f)->wrap = false;
    no->node()->SetActive(false);
    // Here the node is stored rather than the button, so it can be shown and hidden as a whole.
    hud->btnNo = no->node();

    // Low enough that the settled card (a 104 x 144 badge) clears the level strip's super-boss
    // marker, which reaches down to 194 below the top on super-boss stretches.
    hud->showBuffPos = Anchored(ui::CreateRect(root, "showBuffPos"), Vec2(1.f, 1.f), Vec2(-80.f, -290.f), Vec2(80.f));
    // The card is registered as a prefab of the scene that owns this root. The pointer is null if
    // no prefab could be made.
    hud->buffPrefabs = BuffCardPrototype(*root->scene());
    return hud;
}

// Children draw in order, so a builder has to call this before it makes its panel; otherwise the
// dark layer would cover the panel.
ui::RectTransform* Dimmer(Node* root) {
    auto* d = Picture(root, "Dim", nullptr, Vec2(0.f), Vec2(0.f), Color(0.02f, 0.04f, 0.1f, 0.55f), true);
    auto* rt = d->node()->GetComponent<ui::RectTransform>();
    rt->Stretch();
    return rt;
}

// `versionOut` is written without a check and must not be null. Unlike the texts, which come from
// the "settings" object, the privacy address is read from the top level of the file.
PSettings* BuildSettings(Node* parent, const json& root, const json& colors, const content::Where& at, const Art& art, Version** versionOut) {
    const json& j = content::RequireNode(root, "settings", at);
    auto w = at / "settings";
    Node* node = Full(parent, "PSettings")->node();
    node->SetActive(false);
    auto* p = node->AddComponent<PSettings>();
    p->spriteBtnOn = art.toggleOn;
    p->spriteBtnOff = art.toggleOff;
    p->privacyPolicyUrl = content::Require<std::string>(root, "privacyPolicyUrl", at);
    Dimmer(node);

    Color panelColor = ReadColor(colors, "panel", at / "colors");
    Color ink = ReadColor(colors, "panelText", at / "colors");
    auto* panel = Picture(node, "imgBGSetting", art.panel, Vec2(0.f), Vec2(600.f, 780.f), panelColor, true);
    // The rest of the window hangs below this panel, so moving or scaling this one rectangle takes
    // everything except the dimmer along.
    p->imgBGSetting = panel->node()->GetComponent<ui::RectTransform>();
    Node* pn = panel->node();

    // Centred at 380 on a panel whose top edge is at 390, so the ribbon straddles the edge.
    auto* ribbon = Picture(pn, "Title", art.ribbon, Vec2(0.f, 380.f), Vec2(440.f, 100.f), ReadColor(colors, "title", at / "colors"));
    Label(ribbon->node(), "Text", Text(j, "title", w), Vec2(0.f, 4.f), Vec2(420.f, 90.f), 50.f)->wrap = false;
    auto* close = Picture(pn, "btnQuit", art.close, Vec2(262.f, 352.f), Vec2(88.f));
    p->backButton = Pressable(close, [p] { p->BtnQuit(); });

    // One line of the settings table: the JSON field and icon to show, the member that receives
    // the finished button and the method a press calls. A new switch needs a field of each kind in
    // PSettings and one more row.
    struct Row {
        const char* field;
        const char* icon;
        Color color;
        ui::Button** button;
        void (PSettings::*action)();
    };
    Row rows[] = {
        {"music", "note", Color(0.95f, 0.45f, 0.62f, 1.f), &p->btnMusic, &PSettings::BtnMusic},
        {"sound", "speaker", Color(0.3f, 0.62f, 0.95f, 1.f), &p->btnSound, &PSettings::BtnSound},
        {"vibration", "phone", Color(0.55f, 0.42f, 0.88f, 1.f), &p->btnVibration, &PSettings::BtnVibration},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        // The rows sit at 215, 85 and -45; with a height of 108 that leaves 22 between them.
        float y = 215.f - 130.f * float(i);
        auto* rowBg = Picture(pn, std::string("Row_") + rows[i].field, art.pill, Vec2(0.f, y), Vec2(520.f, 108.f), Color(0.f, 0.f, 0.f, 0.06f));
        auto* icon = Picture(rowBg->node(), "Icon", art.round, Vec2(-196.f, 0.f), Vec2(84.f), rows[i].color);
        Picture(icon->node(), "Glyph", art.icons.at(rows[i].icon), Vec2(0.f, 2.f), Vec2(52.f));
        auto* t = Label(rowBg->node(), "Label", Text(j, rows[i].field, w), Vec2(-40.f, 0.f), Vec2(220.f, 60.f), 38.f, ink, false);
        t->alignment = ui::TextAnchor::MiddleLeft;
        t->wrap = false;
        // The picture is the "on" one for each row at first, whatever the setting is.
        auto* toggle = Picture(rowBg->node(), "Toggle", art.toggleOn, Vec2(165.f, 0.f), Vec2(150.f, 72.f));
        // Copied into a local so that the callback holds the method pointer itself; `rows` is gone
        // once this function returns.
        auto action = rows[i].action;
        *rows[i].button = Pressable(toggle, [p, action] { (p->*action)(); });
    }

    auto* privacy = Picture(pn, "btnPrivacyPolicy", art.square, Vec2(0.f, -190.f), Vec2(400.f, 88.f), ReadColor(colors, "privacy", at / "colors"));
    Pressable(privacy, [p] { p->BtnPrivacyPolicy(); });
    Label(privacy->node(), "Text", Text(j, "privacy", w), Vec2(0.f, 2.f), Vec2(380.f, 80.f), 34.f)->wrap = false;

    auto* version = Label(pn, "txtVersion", "Version", Vec2(0.f, -318.f), Vec2(420.f, 44.f), 26.f, Color(ink.r, ink.g, ink.b, 0.7f), false);
    version->bold = false;
    // The text is its own press target here, so it has to accept touches.
    version->raycastTarget = true;
    auto* v = version->node()->AddComponent<Version>();
    v->txtVersion = version;
    auto* tap = version->node()->AddComponent<ui::Button>();
    tap->targetGraphic = version;
    // White leaves the text's colour unchanged, so a press gives no visible sign.
    tap->pressedColor = kWhite;
    tap->onClick.AddListener([v] { v->ShowDebug(); });
    *versionOut = v;
    return p;
}

// The picture of a prize of bar slots, shared by the daily reward and the spin wheel.
ui::SpritePtr SlotPrizeSprite() {
    // Painted under one name for both callers, so a change here shows in the daily reward and on
    // the wheel.
    return Named("SlotPrize", [] {
        Color orange(1.f, 0.66f, 0.16f, 1.f);
        Bitmap b = paint::RoundedRect(160, 200, 30, Shaded(Color::Lerp(orange, kWhite, 0.2f), Darker(orange, 0.8f), kWhite, 6, 0.4f, 5));
        // A plus of 100 px at (30, 50) is centred on the 160 x 200 card.
        Stamp(b, paint::Plus(100, 22.f, paint::Solid(kWhite)), 30, 50);
        return b;
    });
}

SSpin* BuildSpin(Node* parent, const json& root, const json& colors, const content::Where& at, const Art& art) {
    const json& j = content::RequireNode(root, "spin", at);
    auto w = at / "spin";
    Node* node = Full(parent, "SSpin")->node();
    node->SetActive(false);
    auto* spin = node->AddComponent<SSpin>();
    ui::SpritePtr ticket = Named("VmTicket", [] {
        Color pink(0.98f, 0.42f, 0.55f, 1.f);
        Bitmap b = paint::RoundedRect(160, 100, 18, Shaded(Color::Lerp(pink, kWhite, 0.2f), Darker(pink, 0.8f), kWhite, 5, 0.4f, 4));
        Stamp(b, paint::Circle(30, paint::Solid(kWhite)), 65, 35);
        return b;
    });
    // The index is what counts: 0 is the prize of bar slots, 1 the ticket. The ticket picture also
    // serves as the badge behind the count.
    spin->rewardSprite = {SlotPrizeSprite(), ticket};

    auto* back = Picture(node, "btnBack", art.round, Vec2(0.f), Vec2(84.f), Color(0.22f, 0.3f, 0.44f, 1.f));
    spin->btnBack = Anchored(back->node()->GetComponent<ui::RectTransform>(), Vec2(0.f, 1.f), Vec2(75.f, -75.f), Vec2(84.f));
    spin->backButton = Pressable(back, [spin] { spin->BtnBack(); });
    auto* arrow = Picture(back->node(), "Icon", art.icons.at("arrow"), Vec2(-2.f, 2.f), Vec2(46.f));
    Rotate(arrow->node(), 180.f);

    auto* badge = Picture(node, "Tickets", ticket, Vec2(0.f), Vec2(160.f, 100.f));
    Anchored(badge->node()->GetComponent<ui::RectTransform>(), Vec2(1.f, 1.f), Vec2(-110.f, -80.f), Vec2(160.f, 100.f));
    spin->txtTicket = Label(badge->node(), "txtTicket", "0", Vec2(0.f, 2.f), Vec2(150.f, 80.f), 46.f);
    spin->txtTicket->wrap = false;
    // What the number counts, under the ticket.
    Label(badge->node(), "Caption", Text(j, "tickets", w), Vec2(0.f, -72.f), Vec2(200.f, 40.f), 28.f)->wrap = false;

    auto* go = Picture(node, "btnSpin", art.play, Vec2(0.f), Vec2(300.f, 110.f));
    // The two buttons are 300 wide and centred 175 to either side of the middle, which leaves a
    // gap of 50 between them.
    spin->btnSpin = Anchored(go->node()->GetComponent<ui::RectTransform>(), Vec2(0.5f, 0.f), Vec2(-175.f, 250.f), Vec2(300.f, 110.f));
    Pressable(go, [spin] { spin->BtnSpin(); });
    Label(go->node(), "Text", Text(j, "spin", w), Vec2(0.f, 4.f), Vec2(290.f, 100.f), 44.f)->wrap = false;
    auto* free = Picture(node, "btnSpinAds", art.square, Vec2(0.f), Vec2(300.f, 110.f), ReadColor(colors, "privacy", at / "colors"));
    spin->btnSpinAds = Anchored(free->node()->GetComponent<ui::RectTransform>(), Vec2(0.5f, 0.f), Vec2(175.f, 250.f), Vec2(300.f, 110.f));
    Pressable(free, [spin] { spin->BtnSpinAds(); });
    Label(free->node(), "Text", Text(j, "free", w), Vec2(0.f, 4.f), Vec2(290.f, 100.f), 40.f)->wrap = false;

    // Made last, so that it draws over the buttons. Its picture and text start empty and are to be
    // filled before it is shown.
    auto* panel = Picture(node, "rewardPanel", art.panel, Vec2(0.f, 60.f), Vec2(560.f, 600.f), ReadColor(colors, "panel", at / "colors"), true);
    spin->rewardPanel = panel->node();
    spin->rewardImg = Picture(panel->node(), "rewardImg", nullptr, Vec2(0.f, 80.f), Vec2(220.f));
    spin->rewardText = Label(panel->node(), "rewardText", "", Vec2(0.f, -100.f), Vec2(520.f, 70.f), 44.f,
                             ReadColor(colors, "panelText", at / "colors"), false);
    spin->rewardText->wrap = false;
    auto* ok = Picture(panel->node(), "btnClose", art.play, Vec2(0.f, -210.f), Vec2(260.f, 96.f));
    Pressable(ok, [spin] { spin->ClosePanel(); });
    Label(ok->node(), "Text", Text(j, "ok", w), Vec2(0.f, 4.f), Vec2(240.f, 90.f), 44.f)->wrap = false;
    // The prize panel stays hidden when the screen itself is shown.
    panel->node()->SetActive(false);
    return spin;
}

SExchange* BuildExchange(Node* parent, const json& root, const json& colors, const content::Where& at, const Art& art) {
    const json& j = content::RequireNode(root, "exchange", at);
    auto w = at / "exchange";
    Node* node = Full(parent, "SExchange")->node();
    node->SetActive(false);
    auto* ex = node->AddComponent<SExchange>();
    Color blue = ReadColor(colors, "privacy", at / "colors");
    // The first entry is the picture in use and the second is left empty; the same goes for the
    // other button below. The button table further down reads entry 0, so these lists must be
    // filled before it.
    ex->imgBtnChangeSprite = {Named("VmExchangeChange", [blue] {
                                  return paint::RoundedRect(300, 110, 40, Shaded(Color::Lerp(blue, kWhite, 0.2f), Darker(blue, 0.78f), Darker(blue, 0.45f), 6, 0.55f, 7));
                              }, engine::Vec4(48)),
                              nullptr};
    ex->imgBtnExchangeSprite = {art.play, nullptr};
    auto* title = Label(node, "Title", Text(j, "title", w), Vec2(0.f), Vec2(640.f, 90.f), 56.f);
    title->wrap = false;
    Anchored(title->node()->GetComponent<ui::RectTransform>(), Vec2(0.5f, 1.f), Vec2(0.f, -180.f), Vec2(640.f, 90.f));
    // Name, JSON field, picture and place of a button, plus the member that receives its rectangle
    // and the method a press calls.
    struct B {
        const char* name;
        const char* text;
        ui::SpritePtr sprite;
        Vec2 pos;
        ui::RectTransform** rect;
        void (SExchange::*action)();
    };
    const B buttons[] = {{"btnChange", "change", ex->imgBtnChangeSprite[0], Vec2(-175.f, 300.f), &ex->btnChange, &SExchange::BtnChange},
                         {"btnExchange", "trade", ex->imgBtnExchangeSprite[0], Vec2(175.f, 300.f), &ex->btnExchange, &SExchange::BtnExchange},
                         {"btnNo", "no", art.square, Vec2(0.f, 200.f), &ex->btnNo, &SExchange::BtnNo}};
    for (const B& b : buttons) {
        Color tint = std::string(b.name) == "btnNo" ? Color(0.6f, 0.62f, 0.68f, 1.f) : kWhite;
        // The refusing button is told apart by its name: it is lower and tinted grey, while the
        // other two keep the colours painted into their sprites. Centred at 200 with a height of
        // 84 it ends at 242, just below the other two, which start at 245.
        Vec2 size = std::string(b.name) == "btnNo" ? Vec2(300.f, 84.f) : Vec2(300.f, 110.f);
        auto* img = Picture(node, b.name, b.sprite, Vec2(0.f), size, tint);
        *b.rect = Anchored(img->node()->GetComponent<ui::RectTransform>(), Vec2(0.5f, 0.f), b.pos, size);
        // A local copy, so that the callback does not refer to the table, which ends with this
        // function.
        auto action = b.action;
        ui::Button* pressable = Pressable(img, [ex, action] { (ex->*action)(); });
        // Comparing the method picks out the refusing button, which also serves as the screen's
        // back button.
        if (action == &SExchange::BtnNo) ex->backButton = pressable;
        Label(img->node(), "Text", Text(j, b.text, w), Vec2(0.f, 3.f), size - Vec2(10.f), 38.f)->wrap = false;
    }
    // Captions under the two monsters; the screen keeps them under their feet.
    const std::pair<const char*, ui::RectTransform**> captions[] = {{"yours", &ex->labelYours}, {"offered", &ex->labelOffered}};
    // `rect` points at the member to fill, so each pass stores its own tag; `field` is the JSON
    // name and part of the node's name as well.
    for (auto [field, rect] : captions) {
        auto* tag = Picture(node, std::string("label_") + field, art.pill, Vec2(0.f), Vec2(220.f, 60.f),
                            std::string(field) == "yours" ? blue : ReadColor(colors, "play", at / "colors"));
        Label(tag->node(), "Text", Text(j, field, w), Vec2(0.f, 2.f), Vec2(210.f, 52.f), 32.f)->wrap = false;
        // The monster's name under its caption (the two can look alike).
        auto* name = Label(tag->node(), "Name", "", Vec2(0.f, -54.f), Vec2(300.f, 44.f), 30.f);
        name->wrap = false;
        // A long name shrinks from 30 down to 18 to stay on its one line of 300.
        name->bestFit = true;
        name->minFontSize = 18.f;
        *rect = tag->node()->GetComponent<ui::RectTransform>();
        // Both tags start hidden, and the name below each goes with it.
        tag->node()->SetActive(false);
    }
    return ex;
}

// The card sprites show whether an offer is open; each card starts with the closed one and the
// claim wording. The texts for the other states are stored in the component, so it can switch them
// without reading the JSON again.
SShop* BuildShop(Node* parent, const json& root, const json& colors, const content::Where& at, const Art& art) {
    const json& j = content::RequireNode(root, "shop", at);
    auto w = at / "shop";
    Node* node = Full(parent, "SShop")->node();
    node->SetActive(false);
    auto* shop = node->AddComponent<SShop>();
    Dimmer(node);
    Color ink = ReadColor(colors, "panelText", at / "colors");
    Color green = ReadColor(colors, "markerReached", at / "colors");
    Color gray = ReadColor(colors, "markerAhead", at / "colors");
    shop->spriteGreen = Named("VmShopOpen", [green] {
        return paint::RoundedRect(150, 170, 28, Shaded(Color::Lerp(green, kWhite, 0.35f), green, kWhite, 5, 0.4f, 5));
    });
    shop->spriteGray = Named("VmShopClosed", [gray] {
        return paint::RoundedRect(150, 170, 28, Shaded(Color::Lerp(gray, kWhite, 0.35f), gray, kWhite, 5, 0.4f, 5));
    });
    auto* panel = Picture(node, "imgBGShop", art.panel, Vec2(0.f), Vec2(700.f, 1040.f), ReadColor(colors, "panel", at / "colors"), true);
    shop->imgBGShop = panel->node()->GetComponent<ui::RectTransform>();
    Node* pn = panel->node();
    auto* ribbon = Picture(pn, "Title", art.ribbon, Vec2(0.f, 500.f), Vec2(440.f, 100.f), ReadColor(colors, "title", at / "colors"));
    Label(ribbon->node(), "Text", Text(j, "title", w), Vec2(0.f, 4.f), Vec2(420.f, 90.f), 50.f)->wrap = false;
    auto* back = Picture(pn, "btnBack", art.close, Vec2(312.f, 492.f), Vec2(88.f));
    shop->backButton = Pressable(back, [shop] { shop->BtnBack(); });

    ui::ScrollRect* scroll = ui::CreateScrollList(pn, "Scroll", Vec2(0.f, 60.f), Vec2(660.f, 760.f), false);
    if (auto* bgImg = scroll->node()->GetComponent<ui::Image>()) bgImg->color = Color(0.f, 0.f, 0.f, 0.05f);
    shop->content = scroll->content;
    // As high as the view, so there is nothing to scroll. The lower row is centred 560 down and
    // 340 high, so it ends at 730 and still fits.
    shop->content->sizeDelta.y = 760.f;
    const std::string level = Text(j, "level", w), claim = Text(j, "claim", w);
    shop->claimText = claim;
    shop->claimedText = Text(j, "claimed", w);
    shop->lockedText = Text(j, "locked", w);
    for (size_t i = 0; i < SShop::kOffers.size(); ++i) {
        // Two columns and two rows. The place is worked out for four offers: a fifth would get the
        // same spot as the third, so a longer list needs another rule here and a taller content.
        Vec2 pos(i % 2 ? 165.f : -165.f, i < 2 ? -190.f : -560.f);
        auto* card = Picture(shop->content->node(), "Offer" + std::to_string(i), shop->spriteGray, Vec2(0.f), Vec2(300.f, 340.f));
        Anchored(card->node()->GetComponent<ui::RectTransform>(), Vec2(0.5f, 1.f), pos, Vec2(300.f, 340.f));
        // This picture is one of those recorded by MakeMonsterPortraits, so the portraits must be
        // made before the screens are built.
        Picture(card->node(), "Monster", ui::SpriteLibrary::Find("MonsterAvatar1_" + std::to_string(SShop::kOffers[i].monster)),
                Vec2(0.f, 45.f), Vec2(190.f));
        Label(card->node(), "Level", level + " " + std::to_string(SShop::kOffers[i].fromLevel), Vec2(0.f, -80.f), Vec2(280.f, 44.f), 30.f, ink,
              false)->wrap = false;
        auto* btn = Picture(card->node(), "btnMonster", art.play, Vec2(0.f, -134.f), Vec2(200.f, 70.f));
        // A copy per pass; the callback needs the index of its own card, not the loop's counter.
        int offer = int(i);
        shop->btnMonster[i] = Pressable(btn, [shop, offer] { shop->BtnMonster(offer); });
        shop->txtState[i] = Label(btn->node(), "Text", claim, Vec2(0.f, 2.f), Vec2(190.f, 64.f), 32.f);
        shop->txtState[i]->wrap = false;
        shop->imgMonster[i] = card;
    }

    // The level jump, a debug tool.
    Node* jump = ui::CreateRect(pn, "LevelJump", Vec2(0.f), Vec2(0.f))->node();
    // A node without size around the input field and its button, so both can be shown or hidden
    // together. Being centred on the panel, it leaves the children's positions relative to the
    // panel's middle.
    shop->levelJump = jump;
    shop->inputLevel = ui::CreateInputField(jump, "inputLevel", Vec2(-90.f, -410.f), Vec2(300.f, 84.f), Text(j, "jump", w));
    // Three characters, so a typed number is 999 at most.
    shop->inputLevel->characterLimit = 3;
    auto* go = Picture(jump, "btnSetLevel", art.play, Vec2(170.f, -410.f), Vec2(170.f, 84.f));
    Pressable(go, [shop] { shop->BtnSetLevel(); });
    Label(go->node(), "Text", Text(j, "go", w), Vec2(0.f, 2.f), Vec2(160.f, 76.f), 36.f)->wrap = false;
    return shop;
}

// The tabs, pages and per-page arrays share one index: 0 grass, 1 fire, 2 water. The three tables
// below must keep that order, and the names double as JSON fields and as parts of node names.
SCollection* BuildCollection(Node* parent, const json& root, const json& colors, const content::Where& at, const Art& art) {
    const json& j = content::RequireNode(root, "collection", at);
    auto w = at / "collection";
    Node* node = Full(parent, "SCollection")->node();
    node->SetActive(false);
    auto* screen = node->AddComponent<SCollection>();
    Dimmer(node);
    Color ink = ReadColor(colors, "panelText", at / "colors");
    auto* panel = Picture(node, "imgBGCollection", art.panel, Vec2(0.f), Vec2(720.f, 1060.f), ReadColor(colors, "panel", at / "colors"), true);
    screen->imgBGCollection = panel->node()->GetComponent<ui::RectTransform>();
    Node* pn = panel->node();
    auto* ribbon = Picture(pn, "Title", art.ribbon, Vec2(0.f, 510.f), Vec2(460.f, 100.f), ReadColor(colors, "title", at / "colors"));
    Label(ribbon->node(), "Text", Text(j, "title", w), Vec2(0.f, 4.f), Vec2(440.f, 90.f), 48.f)->wrap = false;
    auto* back = Picture(pn, "btnBack", art.close, Vec2(312.f, 502.f), Vec2(88.f));
    screen->backButton = Pressable(back, [screen] { screen->BtnBack(); });

    // Tabs, one per world page, in its colours.
    const char* tabText[3] = {"grass", "fire", "water"};
    const Color tabColor[3] = {Color(0.36f, 0.78f, 0.3f, 1.f), Color(0.95f, 0.42f, 0.2f, 1.f), Color(0.26f, 0.58f, 0.92f, 1.f)};
    void (SCollection::*tabAction[3])() = {&SCollection::BtnGrass, &SCollection::BtnFire, &SCollection::BtnWater};
    for (int i = 0; i < 3; ++i) {
        Color c = tabColor[i];
        for (int k = 0; k < 2; ++k)
            screen->spritesBtnTab[size_t(i)][size_t(k)] = Named("VmCollectionTab" + std::to_string(i) + std::to_string(k), [c, k] {
                // Picture 1 is the bright look, picture 0 the same colour moved 70% towards grey.
                // Each tab starts with picture 0.
                Color top = k ? Color::Lerp(c, kWhite, 0.25f) : Color::Lerp(c, Color(0.7f, 0.7f, 0.72f, 1.f), 0.7f);
                return paint::RoundedRect(200, 84, 28, Shaded(top, Darker(top, 0.8f), kWhite, 4, 0.4f, 4));
            });
        auto* tab = Picture(pn, std::string("btn") + tabText[i], screen->spritesBtnTab[size_t(i)][0], Vec2(-220.f + 220.f * float(i), 400.f),
                            Vec2(200.f, 84.f));
        // Copied for the callback, because the table of methods is local to this function.
        auto action = tabAction[i];
        Pressable(tab, [screen, action] { (screen->*action)(); });
        Label(tab->node(), "Text", Text(j, tabText[i], w), Vec2(0.f, 2.f), Vec2(190.f, 70.f), 34.f)->wrap = false;
        screen->btnTab[size_t(i)] = tab;
    }

    // The three pages side by side; the strip slides to show one. A page holds its list, the
    // reward tiles with their captions, the progress bar and the thresholds under it.
    auto* window = Anchored(ui::CreateRect(pn, "Pages"), Vec2(0.5f), Vec2(0.f, -60.f), Vec2(700.f, 860.f));
    // Clips the strip to the window, so the neighbouring pages stay out of sight.
    window->node()->AddComponent<ui::RectMask2D>();
    // Three pages of 720 side by side. Page 0 is centred at -720 within the strip, so a strip
    // position of 720 brings it to the middle of the window; page i needs 720 - 720 * i, which is
    // 0 for the second and -720 for the third.
    screen->allMonsterView = Anchored(ui::CreateRect(window->node(), "allMonsterView"), Vec2(0.5f), Vec2(720.f, 0.f), Vec2(2160.f, 860.f));
    for (int i = 0; i < 3; ++i) {
        auto* page = Anchored(ui::CreateRect(screen->allMonsterView->node(), std::string("Page_") + tabText[i]), Vec2(0.5f),
                              Vec2(-720.f + 720.f * float(i), 0.f), Vec2(700.f, 860.f));
        ui::ScrollRect* scroll = ui::CreateScrollList(page->node(), "Scroll", Vec2(0.f, 160.f), Vec2(680.f, 520.f), true);
        if (auto* bgImg = scroll->node()->GetComponent<ui::Image>()) bgImg->color = Color(0.f, 0.f, 0.f, 0.05f);
        ui::RectTransform* content = scroll->content;
        // Held at the left edge and centred vertically, so a wider list grows to the right and its
        // start stays in view. The pivot has to match, or changing the width would shift the
        // start.
        content->anchorMin = content->anchorMax = Vec2(0.f, 0.5f);
        content->pivot = Vec2(0.f, 0.5f);
        content->sizeDelta = Vec2(680.f, 485.f);
        screen->contentOfList[size_t(i)] = content;

        ui::Slider* bar = ui::CreateSlider(page->node(), "slideReward", Vec2(0.f, -330.f), Vec2(560.f, 34.f), true);
        // The bar only shows progress and cannot be dragged.
        bar->interactable = false;
        bar->minValue = 0.f;
        if (auto* fill = bar->fillRect->node()->GetComponent<ui::Image>()) fill->color = tabColor[i];
        // The knob is twice as wide as the bar is high, to make room for the number. The label is
        // its child and so travels with it.
        bar->handleRect->sizeDelta = Vec2(70.f, 70.f);
        if (auto* knob = bar->handleRect->node()->GetComponent<ui::Image>()) knob->sprite = art.round, knob->color = tabColor[i];
        auto* count = Label(bar->handleRect->node(), "txtReward", "0", Vec2(0.f, 2.f), Vec2(70.f, 60.f), 30.f);
        count->wrap = false;
        screen->slideReward[size_t(i)] = bar;
        screen->txtReward[size_t(i)] = count;
    }

    // The templates run later, once per item, after this function has returned. They therefore
    // capture by value or nothing at all, and an item's pointers refer to nodes made in the same
    // run.
    screen->imgMonsterInCollectionPrefabs = engine::MakeTemplate("MonsterInCollection", [](engine::Scene&, Node* parent) {
        auto* img = Picture(parent, "MonsterInCollection", nullptr, Vec2(0.f), Vec2(128.f));
        auto* item = img->node()->AddComponent<MonsterInCollection>();
        item->thisImg = img;
        item->rect = img->node()->GetComponent<ui::RectTransform>();
        return img->node();
    });
    screen->txtMonsterPrefabs = engine::MakeTemplate("MonsterNumber", [ink](engine::Scene&, Node* parent) {
        auto* t = Label(parent, "Number", "#000", Vec2(0.f), Vec2(120.f, 36.f), 26.f, ink, false);
        t->wrap = false;
        return t->node();
    });
    auto box = Named("VmCollectionSlotPrize", [] {
        Color orange(1.f, 0.66f, 0.16f, 1.f);
        Bitmap b = paint::RoundedRect(96, 96, 22, Shaded(Color::Lerp(orange, kWhite, 0.2f), Darker(orange, 0.8f), kWhite, 4, 0.4f, 4));
        Stamp(b, paint::Plus(56, 14.f, paint::Solid(kWhite)), 20, 20);
        return b;
    });
    // A reward stands on the bar at its threshold: the tile above, its status under the tile (the
    // tile's width, so "Claimed" keeps to it), and the caught count it needs under the bar.
    screen->collectionRewardPrefabs = engine::MakeTemplate("CollectionReward", [box, ink](engine::Scene&, Node* parent) {
        auto* root = ui::CreateRect(parent, "CollectionReward", Vec2(0.f), Vec2(100.f));
        auto* reward = root->node()->AddComponent<CollectionReward>();
        reward->spriteBox = box;
        reward->thisImg = Picture(root->node(), "Image", box, Vec2(0.f, 134.f), Vec2(96.f));
        // The callback holds the reward of this copy, so a press claims the tile that was touched.
        reward->thisBtn = Pressable(reward->thisImg, [reward] { reward->Claim(); });
        // The status covers 41 to 85 above the root's middle. That lies between the knob, which
        // reaches 35 above the bar's centre line, and the tile, which starts at 86.
        reward->txtClaimStatus = Label(root->node(), "txtClaimStatus", "", Vec2(0.f, 63.f), Vec2(96.f, 44.f), 40.f);
        reward->txtClaimStatus->wrap = false;
        reward->txtClaimStatus->bestFit = true;
        reward->txtClaimStatus->minFontSize = 16.f;
        reward->txtRewardPoint = Label(root->node(), "txtRewardPoint", "", Vec2(0.f, -58.f), Vec2(96.f, 34.f), 28.f, ink, false);
        reward->txtRewardPoint->wrap = false;
        return root->node();
    });
    return screen;
}

SGloves* BuildGloves(Node* parent, const json& root, const json& colors, const content::Where& at, const Art& art) {
    const json& j = content::RequireNode(root, "gloves", at);
    auto w = at / "gloves";
    Node* node = Full(parent, "SGloves")->node();
    node->SetActive(false);
    auto* screen = node->AddComponent<SGloves>();
    Dimmer(node);
    auto* panel = Picture(node, "imgBGGloves", art.panel, Vec2(0.f), Vec2(700.f, 1040.f), ReadColor(colors, "panel", at / "colors"), true);
    screen->imgBGGloves = panel->node()->GetComponent<ui::RectTransform>();
    Node* pn = panel->node();
    auto* ribbon = Picture(pn, "Title", art.ribbon, Vec2(0.f, 500.f), Vec2(440.f, 100.f), ReadColor(colors, "title", at / "colors"));
    Label(ribbon->node(), "Text", Text(j, "title", w), Vec2(0.f, 4.f), Vec2(420.f, 90.f), 50.f)->wrap = false;
    auto* back = Picture(pn, "btnBack", art.close, Vec2(312.f, 492.f), Vec2(88.f));
    screen->backButton = Pressable(back, [screen] { screen->BtnBack(); });

    ui::ScrollRect* scroll = ui::CreateScrollList(pn, "Scroll", Vec2(0.f, -30.f), Vec2(676.f, 920.f), false);
    if (auto* bgImg = scroll->node()->GetComponent<ui::Image>()) bgImg->color = Color(0.f, 0.f, 0.f, 0.05f);
    // The list itself is created empty; its cards come from the template below.
    screen->glovesContent = scroll->content;
    // The grid's three columns (225 apart from x 124, cards 210 wide) span 698 units: shifted
    // by half the difference, they sit centred in the 676-wide view.
    scroll->content->anchoredPosition.x -= (698.f - 676.f) / 2.f;

    // The equip button's pictures: locked, owned, earned, equipped.
    const Color looks[4] = {Color(0.62f, 0.64f, 0.68f, 1.f), Color(0.36f, 0.8f, 0.3f, 1.f), Color(1.f, 0.66f, 0.16f, 1.f),
                            Color(0.26f, 0.58f, 0.92f, 1.f)};
    std::array<ui::SpritePtr, 4> buttonLooks;
    for (int i = 0; i < 4; ++i) {
        Color c = looks[i];
        // The index is the state, in the order of the colours above. The colour is copied per
        // pass, so each painter has its own.
        buttonLooks[size_t(i)] = Named("VmGloveButton" + std::to_string(i), [c] {
            return paint::RoundedRect(128, 64, 26, Shaded(Color::Lerp(c, kWhite, 0.2f), Darker(c, 0.8f), kWhite, 4, 0.4f, 4));
        }, engine::Vec4(28));
    }
    // A copy of the one sprite the template needs, so that it does not hold on to `art`, which
    // ends with BuildScreens.
    auto card = art.square;
    screen->glovesItemPrefabs = engine::MakeTemplate("GlovesItem", [buttonLooks, card](engine::Scene&, Node* parent) {
        auto* bg = Picture(parent, "GlovesItem", card, Vec2(0.f), Vec2(210.f, 320.f), Color(1.f, 1.f, 1.f, 0.9f));
        // Anchored to the top-left corner of the list, so a card's position counts right and down
        // from there. The centre stays the pivot: a card 210 wide in the column at 124 starts at
        // 19.
        Anchored(bg->node()->GetComponent<ui::RectTransform>(), Vec2(0.f, 1.f), Vec2(0.f), Vec2(210.f, 320.f));
        auto* item = bg->node()->AddComponent<GlovesItem>();
        item->btnEquipSprite = buttonLooks;
        item->thisAvatar = Picture(bg->node(), "Avatar", nullptr, Vec2(0.f, 40.f), Vec2(180.f));
        // The first look, locked, is only the starting state.
        auto* btn = Picture(bg->node(), "btnEquip", buttonLooks[0], Vec2(0.f, -112.f), Vec2(170.f, 70.f));
        item->btnEquip = Pressable(btn, [item] { item->BtnEquip(); });
        item->btnEquipText = Label(btn->node(), "Text", "USE", Vec2(0.f, 2.f), Vec2(160.f, 64.f), 32.f);
        item->btnEquipText->wrap = false;
        return bg->node();
    });
    return screen;
}

// The two tile sprites are the looks a day can have; all tiles start blue with their check mark
// hidden. The tiles are stored in the order of the days, so entry 0 of either list belongs to day
// 1.
PDailyReward* BuildDaily(Node* parent, const json& root, const json& colors, const content::Where& at, const Art& art) {
    const json& j = content::RequireNode(root, "daily", at);
    auto w = at / "daily";
    Node* node = Full(parent, "PDailyReward")->node();
    node->SetActive(false);
    auto* p = node->AddComponent<PDailyReward>();
    Dimmer(node);
    Color green = ReadColor(colors, "markerReached", at / "colors");
    Color blue = ReadColor(colors, "privacy", at / "colors");
    p->spriteGreen = Named("VmDayGreen", [green] {
        return paint::RoundedRect(128, 160, 26, Shaded(Color::Lerp(green, kWhite, 0.2f), Darker(green, 0.8f), kWhite, 5, 0.4f, 5));
    });
    p->spriteBlue = Named("VmDayBlue", [blue] {
        return paint::RoundedRect(128, 160, 26, Shaded(Color::Lerp(blue, kWhite, 0.2f), Darker(blue, 0.8f), kWhite, 5, 0.4f, 5));
    });
    p->slotPrizeSprite = SlotPrizeSprite();

    Color ink = ReadColor(colors, "panelText", at / "colors");
    auto* panel = Picture(node, "imgBG", art.panel, Vec2(0.f), Vec2(660.f, 720.f), ReadColor(colors, "panel", at / "colors"), true);
    p->imgBG = panel->node()->GetComponent<ui::RectTransform>();
    Node* pn = panel->node();
    auto* ribbon = Picture(pn, "Title", art.ribbon, Vec2(0.f, 330.f), Vec2(480.f, 100.f), ReadColor(colors, "title", at / "colors"));
    Label(ribbon->node(), "Text", Text(j, "title", w), Vec2(0.f, 4.f), Vec2(460.f, 90.f), 46.f)->wrap = false;
    auto* close = Picture(pn, "btnQuit", art.close, Vec2(282.f, 322.f), Vec2(88.f));
    p->backButton = Pressable(close, [p] { p->BtnQuit(); });

    const std::string day = Text(j, "day", w);
    // The layout is made for five days: the second row starts at -95 and steps by 190, so a sixth
    // tile would be centred at 285 and reach 365, beyond the panel's edge at 330.
    for (int i = 0; i < PDailyReward::kDays; ++i) {
        // Three tiles on the first row, two on the second.
        Vec2 pos = i < 3 ? Vec2(-190.f + 190.f * float(i), 150.f) : Vec2(-95.f + 190.f * float(i - 3), -60.f);
        auto* tile = Picture(pn, "Day" + std::to_string(i + 1), p->spriteBlue, pos, Vec2(160.f, 190.f));
        Label(tile->node(), "Day", day + " " + std::to_string(i + 1), Vec2(0.f, 62.f), Vec2(150.f, 44.f), 30.f)->wrap = false;
        Picture(tile->node(), "Gift", art.icons.at("gift"), Vec2(0.f, -18.f), Vec2(86.f));
        // The mark comes from the sprite library under "Check", which must hold it by now; the
        // green tint is the colour of a reached level marker.
        auto* check = Picture(tile->node(), "Check", ui::SpriteLibrary::Find("Check"), Vec2(44.f, -60.f), Vec2(56.f), green);
        check->node()->SetActive(false);
        p->allDay.push_back(tile);
        // Pushed in the same pass as the tile, which keeps both lists the same length and order.
        p->allCheck.push_back(check->node());
    }
    auto* claim = Picture(pn, "btnClaim", art.play, Vec2(0.f, -250.f), Vec2(340.f, 110.f));
    p->btnClaim = Pressable(claim, [p] { p->BtnClaim(); });
    Label(claim->node(), "Text", Text(j, "claim", w), Vec2(0.f, 4.f), Vec2(320.f, 100.f), 48.f)->wrap = false;

    // The prize, over the tiles until it is closed.
    auto* prize = Picture(pn, "panelReward", art.panel, Vec2(0.f, -20.f), Vec2(560.f, 600.f), Color(1.f, 0.99f, 0.95f, 1.f), true);
    p->panelReward = prize->node();
    p->rewardImg = Picture(prize->node(), "rewardImg", nullptr, Vec2(0.f, 70.f), Vec2(220.f));
    p->rewardText = Label(prize->node(), "rewardText", "", Vec2(0.f, -100.f), Vec2(520.f, 70.f), 46.f, ink, false);
    p->rewardText->wrap = false;
    auto* ok = Picture(prize->node(), "btnClose", art.play, Vec2(0.f, -220.f), Vec2(260.f, 96.f));
    Pressable(ok, [p] { p->ClosePanel(); });
    Label(ok->node(), "Text", Text(j, "ok", w), Vec2(0.f, 4.f), Vec2(240.f, 90.f), 44.f)->wrap = false;
    // Hidden until a prize is shown; it then covers the tiles, being the panel's last child.
    prize->node()->SetActive(false);
    return p;
}

// A hint bubble that lets touches through to the touch field below.
template <typename T>
T* BuildHint(Node* parent, const char* name, const std::string& text, Vec2 anchor, Vec2 pos, Vec2 size, Color color, const Art& art,
             const char* pointer, Vec2 pointerPos, float pointerAngle) {
    Node* root = Full(parent, name)->node();
    root->SetActive(false);
    // T needs a `label` and a `pointer` member, also for a hint without a pointer, since the code
    // below is compiled for each T. There is no dimmer here, so the game behind stays bright.
    auto* t = root->AddComponent<T>();
    auto* bubble = Picture(root, "Bubble", art.hint, Vec2(0.f), size, color);
    Anchored(bubble->node()->GetComponent<ui::RectTransform>(), anchor, pos, size);
    // The text is 48 narrower and 20 lower than the bubble, which keeps it off the round ends; it
    // shrinks from 34 to 22 if it has to.
    auto* label = Label(bubble->node(), "Text", text, Vec2(0.f, 2.f), size - Vec2(48.f, 20.f), 34.f);
    label->bestFit = true;
    label->minFontSize = 22.f;
    t->label = label;
    // With a null name no arrow is made and the component's pointer keeps its default.
    if (pointer) {
        float side = std::string(pointer) == "hand" ? 96.f : 60.f;
        auto* arrow = Picture(root, "Pointer", art.icons.at(pointer), Vec2(0.f), Vec2(side), Color(1.f, 0.82f, 0.2f, 1.f));
        // Uses the same anchor as the bubble, so both keep their distance on screens of another
        // height.
        t->pointer = Anchored(arrow->node()->GetComponent<ui::RectTransform>(), anchor, pointerPos, Vec2(side));
        Rotate(arrow->node(), pointerAngle);
    }
    return t;
}

PLogin* BuildLogin(Node* parent, const json& root, const json& colors, const content::Where& at, const Art& art) {
    const json& j = content::RequireNode(root, "login", at);
    Node* node = Full(parent, "PLogin")->node();
    node->SetActive(false);
    auto* login = node->AddComponent<PLogin>();
    Dimmer(node);
    auto* panel = Picture(node, "Panel", art.panel, Vec2(0.f), Vec2(540.f, 340.f), ReadColor(colors, "panel", at / "colors"), true);
    Label(panel->node(), "Title", Text(j, "title", at / "login"), Vec2(0.f, 70.f), Vec2(480.f, 80.f), 40.f,
          ReadColor(colors, "panelText", at / "colors"), false);
    // The white square takes the play colour as its tint, so this button matches without a sprite
    // of its own.
    auto* ok = Picture(panel->node(), "btnQuit", art.square, Vec2(0.f, -70.f), Vec2(240.f, 90.f), ReadColor(colors, "play", at / "colors"));
    Pressable(ok, [login] { login->BtnQuit(); });
    Label(ok->node(), "Text", Text(j, "close", at / "login"), Vec2(0.f, 2.f), Vec2(220.f, 80.f), 40.f)->wrap = false;
    return login;
}

Toast* BuildToast(Node* parent, const json& root, const content::Where& at, const Art& art) {
    // In home's one free band: between PLAY (its lower edge at 317) and the bar (200 high), clear
    // of the columns' captions and of the first-play hint above PLAY.
    // Narrower than the gap between the columns' captions (their inner edges 197 from the middle).
    auto* bg = Picture(parent, "Toast", art.pill, Vec2(0.f), Vec2(390.f, 72.f), Color(0.05f, 0.08f, 0.15f, 0.82f));
    // Centred at 262 and 72 high, the toast covers 226 to 298, between the bar at 200 and PLAY at
    // 317. It reaches 195 to either side of the middle, 2 short of the captions.
    Anchored(bg->node()->GetComponent<ui::RectTransform>(), Vec2(0.5f, 0.f), Vec2(0.f, 262.f), Vec2(390.f, 72.f));
    auto* toast = bg->node()->AddComponent<Toast>();
    toast->background = bg;
    toast->label = Label(bg->node(), "Text", content::Require<std::string>(root, "comingSoon", at), Vec2(0.f, 2.f), Vec2(366.f, 66.f), 28.f);
    toast->label->wrap = false;
    toast->label->bestFit = true;
    toast->label->minFontSize = 18.f;
    // May be missing from the file, which gives 1.4 seconds; a given value has to lie in 0.1 to
    // 30.
    toast->seconds = content::OptionalIn(root, "toastSeconds", at, 1.4f, 0.1f, 30.f);
    bg->node()->SetActive(false);
    return toast;
}

}  // namespace

// Screens are made first, then popups, then the toast, and later siblings draw on top. The order
// also matters for the wiring: a callback that joins two screens is set once both exist. A bad
// field throws from wherever it is read, and the manager is then still untouched.
ScreenObjects BuildScreens(engine::Scene& scene, UIManager& uim, const std::filesystem::path& uiFile) {
    json j = content::LoadJson(uiFile);
    content::Where at{uiFile.string(), ""};
    const json& colors = content::RequireNode(j, "colors", at);
    auto refv = content::Require<std::vector<float>>(j, "referenceResolution", at);
    // The size is checked first, so that both entries exist. The range is written as "not inside",
    // so a value that compares false with everything is refused too.
    if (refv.size() != 2 || !(refv[0] >= 64.f && refv[1] >= 64.f && refv[0] <= 8192.f && refv[1] <= 8192.f))
        throw content::ContentError(at.file, "referenceResolution", "needs two numbers in 64..8192");
    Art art = PaintArt(colors, at);

    ScreenObjects out;
    Node* canvasNode = scene.CreateNode("ScreensCanvas");
    // While the canvas is off, nothing below it is active, so no half-built screen can run or
    // show.
    canvasNode->SetActive(false);
    ui::RectTransform::Of(canvasNode);
    out.canvas = canvasNode->AddComponent<ui::Canvas>();
    out.canvas->sortingOrder = 10;
    auto* scaler = canvasNode->AddComponent<ui::CanvasScaler>();
    scaler->referenceResolution = Vec2(refv[0], refv[1]);
    auto* fit = canvasNode->AddComponent<ScaleUI>();
    // The same reference size as the scaler above. Both come from the file's one entry and have to
    // agree.
    fit->baseWidth = refv[0];
    fit->baseHeight = refv[1];

    Node* screens = Full(canvasNode, "Screens")->node();
    out.home = BuildHome(screens, content::RequireNode(j, "home", at), colors, at, art);
    out.ingame = BuildIngame(screens, content::RequireNode(j, "ingame", at), at, art);
    out.gloves = BuildGloves(screens, j, colors, at, art);
    out.collection = BuildCollection(screens, j, colors, at, art);
    out.shop = BuildShop(screens, j, colors, at, art);
    out.spin = BuildSpin(screens, j, colors, at, art);
    out.exchange = BuildExchange(screens, j, colors, at, art);
    {
        SShop* shop = out.shop;
        // Set here because home is built before the shop. The callback copies the shop's pointer
        // and not `out`, which is a local of this function.
        out.home->shopHasNewOffer = [shop] { return shop->CheckNewShopMonster(false); };
    }
    // Needs no pointer, as the check is a static function of the collection.
    out.home->collectionHasReward = [] { return SCollection::CheckReward(); };

    Node* popups = Full(canvasNode, "Popups")->node();
    out.settings = BuildSettings(popups, j, colors, at, art, &out.version);
    const json& tut = content::RequireNode(j, "tutorials", at);
    auto tw = at / "tutorials";
    Color hint = ReadColor(colors, "hint", at / "colors");
    // The first three hints count from the middle of the screen, the last two from the bottom
    // edge, so those keep their distance to the buttons down there.
    Vec2 mid(0.5f), bottom(0.5f, 0.f);
    auto* t1 = BuildHint<PTutorial1>(popups, "PTutorial1", Text(tut, "PTutorial1", tw), mid, Vec2(0.f, -170.f), Vec2(580.f, 120.f), hint, art,
                                     "hand", Vec2(0.f, -300.f), 0.f);
    auto* t2 = BuildHint<PTutorial2>(popups, "PTutorial2", Text(tut, "PTutorial2", tw), mid, Vec2(0.f, -170.f), Vec2(580.f, 120.f), hint, art,
                                     "triangle", Vec2(0.f, -60.f), 0.f);
    auto* t3 = BuildHint<PTutorial3>(popups, "PTutorial3", Text(tut, "PTutorial3", tw), mid, Vec2(0.f, -150.f), Vec2(600.f, 170.f), hint, art,
                                     nullptr, Vec2(0.f), 0.f);
    // The same text as the bubble shows at first, kept so that it can return after one of the
    // other two wordings was shown.
    t3->caughtText = Text(tut, "PTutorial3", tw);
    t3->throwText = Text(tut, "PTutorial3Throw", tw);
    t3->catchText = Text(tut, "PTutorial3Catch", tw);
    auto* t4 = BuildHint<PTutorial4>(popups, "PTutorial4", Text(tut, "PTutorial4", tw), bottom, Vec2(0.f, 330.f), Vec2(580.f, 120.f), hint,
                                     art, "triangle", Vec2(0.f, 245.f), 180.f);
    // The arrow is centred at 480 and 60 high, so its lower end is at 450, by PLAY's top edge at
    // 453. Half a turn makes it point down at the button.
    auto* t5 = BuildHint<PTutorial5>(popups, "PTutorial5", Text(tut, "PTutorial5", tw), bottom, Vec2(0.f, 565.f), Vec2(430.f, 120.f), hint,
                                     art, "triangle", Vec2(0.f, 480.f), 180.f);
    out.login = BuildLogin(popups, j, colors, at, art);
    out.daily = BuildDaily(popups, j, colors, at, art);
    out.toast = BuildToast(canvasNode, j, at, art);

    // Only reached when everything above was built, so the manager gets the full set or nothing
    // new.
    uim.sHome = out.home;
    uim.sIngame = out.ingame;
    uim.pSettings = out.settings;
    uim.pDaily = out.daily;
    uim.sGloves = out.gloves;
    uim.sCollection = out.collection;
    uim.sShop = out.shop;
    uim.sSpin = out.spin;
    uim.sExchange = out.exchange;
    uim.pTutorial1 = t1;
    uim.pTutorial2 = t2;
    uim.pTutorial3 = t3;
    uim.pTutorial4 = t4;
    uim.pTutorial5 = t5;
    Toast* toast = out.toast;
    // The pointer is copied into the callback, so it stays usable after `out` has been returned,
    // for as long as the toast exists.
    uim.toast = [toast](const std::string& text) { toast->Show(text); };

    // Last of all, when pointers and callbacks are in place. The screens and popups below were
    // switched off one by one, so they stay hidden.
    canvasNode->SetActive(true);
    return out;
}
