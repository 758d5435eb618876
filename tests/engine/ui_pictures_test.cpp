// Pictures of the UI atlas: places kept for pictures painted later, pictures painted in bands.
#include <gtest/gtest.h>

#include "engine/ui/atlas.h"
#include "engine/ui/paint.h"
#include "engine/ui/sprite.h"

using namespace engine;
using namespace engine::ui;

namespace {

Bitmap Filled(int w, int h, uint8_t r) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.at(x, y);
            p[0] = r, p[1] = 0, p[2] = 0, p[3] = 255;
        }
    return b;
}

const uint8_t* AtlasPixel(const Sprite& s, int x, int y) {
    return Atlas::Instance().page(s.region.page).at(s.region.x + x, s.region.y + y);
}

}  // namespace

TEST(UiPictures, PicturesMadeLaterAreAskedForFirstThenPaintedAsTimeAllowsByTheirOwnerOnly) {
    int owner = 0, other = 0;
    std::vector<int> painted;
    auto later = [&](const std::string& name, int n, const void* who) {
        return SpriteLibrary::RegisterLater(name, 8, 6, [&painted, n] {
            painted.push_back(n);
            return Filled(8, 6, uint8_t(100 + n));
        }, who);
    };
    SpritePtr a = later("LaterA", 1, &owner), b = later("LaterB", 2, &owner), c = later("LaterC", 3, &other);
    EXPECT_TRUE(a->pending && b->pending && c->pending);
    EXPECT_EQ(a->size, Vec2(8.f, 6.f));
    EXPECT_EQ(SpriteLibrary::Find("LaterB"), b);  // known by name at once
    EXPECT_EQ(AtlasPixel(*a, 0, 0)[3], 0);         // and transparent until painted

    b->wanted = true;  // drawn by a screen meanwhile
    EXPECT_EQ(SpriteLibrary::PaintPending(&owner, 0.0), 1);
    EXPECT_EQ(painted, std::vector<int>({2}));
    EXPECT_FALSE(b->pending);
    EXPECT_EQ(AtlasPixel(*b, 7, 5)[0], 102);

    EXPECT_EQ(SpriteLibrary::PaintPending(&owner, -1.0), 0);  // all that is left of this owner's
    EXPECT_EQ(painted, std::vector<int>({2, 1}));
    EXPECT_TRUE(c->pending);  // another renderer's picture is left to it
    SpriteLibrary::DropPending(&other);
    EXPECT_EQ(SpriteLibrary::PaintPending(&other, -1.0), 0);
    EXPECT_EQ(painted, std::vector<int>({2, 1}));
}

TEST(UiPictures, TheAtlasTellsWhichRowsChangedSinceAVersion) {
    Atlas& atlas = Atlas::Instance();
    AtlasRegion r = atlas.Reserve(16, 10);
    ASSERT_GT(r.w, 0);
    uint64_t before = atlas.pageVersion(r.page);
    atlas.Put(r, Filled(16, 10, 9));
    int y0 = -1, y1 = -1;
    ASSERT_TRUE(atlas.ChangedRows(r.page, before, y0, y1));
    EXPECT_LE(y0, r.y);
    EXPECT_GE(y1, r.y + r.h);
    EXPECT_LE(y1 - y0, r.h + 2);  // the picture and its border, not the page
    EXPECT_EQ(atlas.page(r.page).at(r.x + 3, r.y + 4)[0], 9);
    atlas.Put(r, Filled(4, 4, 1));  // of another size: ignored
    EXPECT_EQ(atlas.page(r.page).at(r.x, r.y)[0], 9);
}

TEST(UiPictures, LargePicturesPaintedInBandsAreWhole) {
    // A circle is the same upside down: a band left out or painted twice would show.
    for (int size : {40, 256, 301}) {
        Bitmap c = paint::Circle(size, paint::Solid(Color(1.f, 1.f, 1.f, 1.f)));
        int filled = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                ASSERT_EQ(c.at(x, y)[3], c.at(x, size - 1 - y)[3]) << size << " at " << x << "," << y;
                filled += c.at(x, y)[3] > 128;
            }
        EXPECT_GT(double(filled), 0.75 * 3.14159 * size * size / 4.0) << size;  // a disc, inside its margin
    }
}
