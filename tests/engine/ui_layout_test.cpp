// Layout in reference units for portrait and landscape screens, and image geometry.
#include <gtest/gtest.h>

#include "tests/engine/ui_support.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Checks layout by building small element trees on a canvas and comparing the resulting
// rectangles, draw order and triangles with values worked out by hand. The scene tests build on
// UiScene, which supplies a 720 x 1280 canvas at scale 1, so pixels and reference units agree
// until a test resizes the screen. Two parameterised suites run one body over a table of cases,
// and the image tests measure generated triangles through Geometry. The text tests need no scene
// and call the decoding, font and layout code directly.
struct ScaleCase {
    int w, h;
    float match;
    float scale;
};

class CanvasScale : public UiScene, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScale, MapsReferenceUnitsToPixels) {
    const ScaleCase c = GetParam();
    SetScreen(c.w, c.h);
    canvas->node()->GetComponent<CanvasScaler>()->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);

    // A 100 x 100 element pinned 50 units inside the top-right corner.
    auto* rt = CreateRect(root(), "Corner", Vec2(-50.f, -50.f), Vec2(100.f, 100.f));
    // With the pivot at the top-right corner too, the position (-50, -50) places that corner
    // rather than the centre. At 450 x 800 the scale is 0.625, so the right edge falls at 450 -
    // 31.25 = 418.75 pixels.
    rt->SetAnchor(Vec2(1.f, 1.f)).SetPivot(Vec2(1.f, 1.f));
    Rect r = rt->ScreenRect();
    EXPECT_NEAR(r.x + r.width, float(c.w) - 50.f * c.scale, 0.01f);
    EXPECT_NEAR(r.y + r.height, float(c.h) - 50.f * c.scale, 0.01f);
    EXPECT_NEAR(r.width, 100.f * c.scale, 0.01f);

    // A stretched panel with a 20-unit inset covers the screen less the inset.
    auto* panel = CreateRect(root(), "Panel");
    // The inset comes off both sides, so each dimension loses 40 units: 680 x 1240 on a 720 x 1280
    // screen.
    panel->Stretch(20.f);
    Rect p = panel->ScreenRect();
    EXPECT_NEAR(p.x, 20.f * c.scale, 0.01f);
    EXPECT_NEAR(p.width, float(c.w) - 40.f * c.scale, 0.01f);
    EXPECT_NEAR(p.height, float(c.h) - 40.f * c.scale, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasScale,
                         ::testing::Values(ScaleCase{720, 1280, 0.f, 1.f},        // reference portrait
                                           ScaleCase{450, 800, 0.f, 0.625f},      // default window
                                           ScaleCase{1440, 2560, 1.f, 2.f},       // high-DPI portrait
                                           ScaleCase{1280, 720, 0.f, 1280.f / 720.f},  // landscape, match width
                                           ScaleCase{1280, 720, 1.f, 720.f / 1280.f},  // landscape, match height
                                           ScaleCase{1280, 720, 0.5f, 1.f}),      // halfway: geometric mean
                         [](const auto& info) {
                             const ScaleCase& c = info.param;
                             // Three cases share 1280 x 720, so the match value must be in the
                             // name to keep it unique. Multiplying by 10 avoids a decimal point,
                             // which gtest does not accept there: 0.5 gives 1280x720_match5.
                             return std::to_string(c.w) + "x" + std::to_string(c.h) + "_match" + std::to_string(int(c.match * 10));
                         });

TEST_F(UiScene, ChildPlacementFollowsParentPivotScaleAndRotation) {
    auto* parent = CreateRect(root(), "Parent", Vec2(100.f, 0.f), Vec2(200.f, 100.f));
    auto* child = CreateRect(parent->node(), "Child", Vec2(10.f, 0.f), Vec2(20.f, 20.f));
    child->SetAnchor(Vec2(1.f, 0.5f));  // right edge of the parent
    EXPECT_NEAR(child->ScreenRect().center().x, At(100.f + 100.f + 10.f, 0.f).x, 0.01f);

    // The child's centre is 110 units from the parent's pivot; doubling that to 220 puts it at 320
    // units from the screen centre, pixel 680.
    parent->node()->SetLocalScale(Vec3(2.f, 2.f, 1.f));  // scales around the parent's pivot
    EXPECT_NEAR(child->ScreenRect().center().x, At(100.f + 2.f * 110.f, 0.f).x, 0.01f);
    EXPECT_NEAR(child->ScreenRect().width, 40.f, 0.01f);

    // The scale goes back to 1 first so that the offset is 110 again. The turn carries it from +x
    // to +y, giving pixel (460, 750) with y growing upwards.
    parent->node()->SetLocalScale(Vec3(1.f));
    parent->node()->SetLocalEulerAngles(Vec3(0.f, 0.f, 90.f));  // quarter turn anticlockwise
    Vec2 c = child->ScreenRect().center();
    EXPECT_NEAR(c.x, At(100.f, 0.f).x, 0.01f);
    EXPECT_NEAR(c.y, At(0.f, 110.f).y, 0.01f);
}

TEST_F(UiScene, CollectSkipsInactiveSubtreesAndDrawsChildrenAfterParents) {
    auto* a = CreateRect(root(), "A");
    CreateRect(a->node(), "A1");
    auto* b = CreateRect(root(), "B");
    CreateRect(b->node(), "B1");
    // Only B is switched off. B1 is still active itself and has to drop out because of its parent.
    b->node()->SetActive(false);
    std::vector<UIElement> out;
    canvas->Collect(out);
    std::vector<std::string> names;
    for (auto& e : out) names.push_back(e.node->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Canvas", "A", "A1"}));
}

// Area and centroid of an image's triangles in element space (the canvas is at scale 1).
struct Shape {
    float area = 0.f;
    Vec2 centroid{0.f};
    int quads = 0;
};
// Picks the image out of the elements collected from its canvas, generates triangles for that
// element alone and sums them. If the image is not collected, the result stays zero.
Shape Geometry(Image* img) {
    std::vector<UIElement> els;
    Canvas::RootOf(img->node())->Collect(els);
    UIGeometry g;
    for (auto& e : els)
        if (e.node == img->node()) img->Populate(g, e, *Canvas::RootOf(img->node()));
    Shape s;
    Vec2 weighted(0.f);
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
        Vec2 a(g.vertices[g.indices[i]].position), b(g.vertices[g.indices[i + 1]].position), c(g.vertices[g.indices[i + 2]].position);
        // Half the cross product of two edges. The absolute value makes the winding irrelevant;
        // overlapping triangles are counted twice.
        float area = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        s.area += area;
        weighted += (a + b + c) / 3.f * area;
    }
    // An empty fill has no area to divide by and keeps its centroid at 0. The subtraction makes
    // the centroid relative to the middle of a 720 x 1280 screen.
    if (s.area > 0.f) s.centroid = weighted / s.area - Vec2(360.f, 640.f);
    s.quads = int(g.indices.size() / 6);
    return s;
}

struct RadialCase {
    float fill;
    int origin;
    bool clockwise;
    float area;      // fraction of the square
    Vec2 centroid;   // sign of the centroid from the centre (0: on the axis)
};

class RadialFill : public UiScene, public ::testing::WithParamInterface<RadialCase> {};

TEST_P(RadialFill, CoversTheSweptPartOfTheRectangle) {
    const RadialCase c = GetParam();
    Image* img = CreateImage(root(), "Img", Vec2(0.f), Vec2(200.f, 200.f));
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Radial360;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->fillAmount = c.fill;
    Shape s = Geometry(img);
    EXPECT_NEAR(s.area, c.area * 200.f * 200.f, 1.f);
    // A zero asks for a centroid within half a unit of the centre on that axis; otherwise it must
    // lie more than one unit to the expected side. The 0.125 fill is a triangle with its centroid
    // near (-33, -67), so both products pass.
    for (int k = 0; k < 2; ++k) {
        if (c.centroid[k] == 0.f) EXPECT_NEAR(s.centroid[k], 0.f, 0.5f);
        else EXPECT_GT(s.centroid[k] * c.centroid[k], 1.f) << "axis " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RadialFill,
                         ::testing::Values(RadialCase{0.25f, 0, true, 0.25f, {-1, -1}},   // bottom, clockwise: to the left
                                           RadialCase{0.25f, 0, false, 0.25f, {1, -1}},   // bottom, anticlockwise: right
                                           RadialCase{0.5f, 2, true, 0.5f, {1, 0}},       // top, clockwise: right half
                                           RadialCase{0.125f, 0, true, 0.125f, {-1, -1}},
                                           RadialCase{1.f, 0, true, 1.f, {0, 0}},
                                           RadialCase{0.f, 0, true, 0.f, {0, 0}}),
                         [](const auto& info) {
                             const RadialCase& c = info.param;
                             return "fill" + std::to_string(int(c.fill * 1000)) + "_origin" + std::to_string(c.origin) +
                                    (c.clockwise ? "_cw" : "_ccw");
                         });

TEST_F(UiScene, TiledImageDrawsMoreSmallerTilesWithAHigherMultiplier) {
    engine::Bitmap tile(64, 64);
    auto sprite = SpriteLibrary::Create(tile);
    Image* img = CreateImage(root(), "Bar", Vec2(0.f), Vec2(200.f, 64.f));
    img->sprite = sprite;
    img->type = Image::Type::Tiled;
    // A tile measures 64 units divided by the multiplier, and a cut tile still counts as a quad.
    // 200 / 64 needs 4 columns in one row; 32-unit tiles need 7 columns in 2 rows; 128-unit tiles
    // need 2 columns.
    struct { float mult; int quads; } cases[] = {{1.f, 4}, {2.f, 7 * 2}, {0.5f, 2}};
    for (auto c : cases) {
        img->pixelsPerUnitMultiplier = c.mult;
        Shape s = Geometry(img);
        EXPECT_EQ(s.quads, c.quads) << "multiplier " << c.mult;
        EXPECT_NEAR(s.area, 200.f * 64.f, 0.5f) << "multiplier " << c.mult;  // never spills past the rect
    }
}

TEST_F(UiScene, NativeSizeFollowsSpritePixels) {
    auto sprite = SpriteLibrary::Create(engine::Bitmap(120, 48));
    Image* img = CreateImage(root(), "Img", Vec2(0.f), Vec2(10.f, 10.f));
    img->sprite = sprite;
    img->SetNativeSize();
    EXPECT_EQ(img->node()->GetComponent<RectTransform>()->sizeDelta, Vec2(120.f, 48.f));
}

TEST(UiText, DecodesAccentedLettersAndWrapsAtSpaces) {
    EXPECT_EQ(DecodeUtf8("é à ü"), std::u32string(U"é à ü"));
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xff escape.
    EXPECT_EQ(DecodeUtf8(std::string("a\xff" "b")), std::u32string(U"a\uFFFDb"));  // a broken byte does not eat the next letter
    EXPECT_EQ(EncodeUtf8(U"Ça"), "Ça");

    Font& f = Font::Get();
    ASSERT_TRUE(f.loaded());
    TextParams p;
    p.fontSize = 20.f;
    p.rectSize = Vec2(1000.f, 100.f);
    TextLayout one = LayoutText(U"été", f, p);
    EXPECT_EQ(one.glyphs.size(), 3u);

    p.rectSize = Vec2(80.f, 200.f);
    TextLayout wrapped = LayoutText(U"aaaa bbbb cccc", f, p);
    // The threshold lies between two and three line heights, so a layout that put two words on one
    // line would fail.
    EXPECT_GT(wrapped.size.y, 2.5f * f.LineHeight(20));  // three lines
    for (auto& g : wrapped.glyphs) EXPECT_LE(g.max.x, 80.5f);

    p.alignment = TextAnchor::MiddleRight;
    p.rectSize = Vec2(300.f, 40.f);
    TextLayout right = LayoutText(U"ab", f, p);
    ASSERT_EQ(right.glyphs.size(), 2u);
    EXPECT_NEAR(right.glyphs.back().max.x, 300.f, 4.f);
}

TEST(UiText, MissingFontFallsBackWithOneLogLine) {
    // The capture has to exist before the font, because the constructor is what logs the failed
    // load.
    testing_support::LogCapture logs;
    Font missing("/nonexistent/font.ttf");
    EXPECT_FALSE(missing.loaded());
    EXPECT_EQ(logs.Count("/nonexistent/font.ttf"), 1);
    GlyphBitmap g = missing.Rasterize(U'A', 22);
    EXPECT_GT(g.advance, 0.f);
    int ink = 0;
    for (auto a : g.alpha) ink += a > 0;
    EXPECT_GT(ink, 10);
    TextParams p;
    TextLayout l = LayoutText(U"Héllo", missing, p);
    EXPECT_EQ(l.glyphs.size(), 5u);  // é drawn as a stand-in
}

}  // namespace
