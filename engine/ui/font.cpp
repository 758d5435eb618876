/*
 * Turns UTF-8 text into placed glyph quads and caret positions. LayoutText takes advances and
 * atlas regions from Font::Glyph, which answers from its cache or has Rasterize paint the
 * character and puts the result in the shared atlas. The face's current pixel size is state shared
 * by the methods that read sized metrics, so they go through SetSize first. A Font without a face
 * still works: Rasterize, Ascender, LineHeight and Kerning each have a branch for it, so layout
 * needs no special case.
 */
#include "engine/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace engine::ui {

// Malformed input never fails: a bad lead or continuation byte gives one U+FFFD and decoding
// resumes one byte later, so a valid character right after it is still found.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c & 0xe0) == 0xc0) { cp = c & 0x1f; n = 2; }
        else if ((c & 0xf0) == 0xe0) { cp = c & 0x0f; n = 3; }
        else if ((c & 0xf8) == 0xf0) { cp = c & 0x07; n = 4; }
        else { out += U'\uFFFD'; ++i; continue; }
        // A sequence cut off by the end of the string becomes a single U+FFFD and ends the
        // decoding; this also keeps the loop below from reading past the end.
        if (i + size_t(n) > s.size()) { out += U'\uFFFD'; break; }
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xc0) != 0x80) { ok = false; break; }
            // Each continuation byte adds six low bits: E2 80 A6 goes 0x2, 0x80, 0x2026.
            cp = (cp << 6) | (cc & 0x3f);
        }
        if (!ok) { out += U'\uFFFD'; ++i; continue; }
        out += cp;
        i += size_t(n);
    }
    return out;
}

// The lead byte's high bits give the sequence length and each later byte carries six bits: U+00E9
// becomes C3 A9.
std::string EncodeUtf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) out += char(c);
        else if (c < 0x800) { out += char(0xc0 | (c >> 6)); out += char(0x80 | (c & 0x3f)); }
        else if (c < 0x10000) { out += char(0xe0 | (c >> 12)); out += char(0x80 | ((c >> 6) & 0x3f)); out += char(0x80 | (c & 0x3f)); }
        else { out += char(0xf0 | (c >> 18)); out += char(0x80 | ((c >> 12) & 0x3f)); out += char(0x80 | ((c >> 6) & 0x3f)); out += char(0x80 | (c & 0x3f)); }
    }
    return out;
}

namespace {
// The FreeType library, closed at exit after the faces made from it.
struct FreeTypeLibrary {
    FT_Library lib = nullptr;
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&lib) != 0) {
            lib = nullptr;
            log::Error("FreeType did not start; text uses the built-in fallback");
        }
    }
    ~FreeTypeLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
};
// The function-local static starts FreeType on the first call; null means it did not start, and
// callers must check for that.
FT_Library Library() {
    static FreeTypeLibrary l;
    return l.lib;
}
}  // namespace

Font& Font::Get(bool bold) {
    Library();  // made first, so it outlives the faces below
    static std::unique_ptr<Font> regular, boldFace;
    auto& slot = bold ? boldFace : regular;
    // A Font whose file did not load fills the slot too, so a missing file is tried and logged
    // once per face, not on each call.
    if (!slot) slot = std::make_unique<Font>((ContentDir() / "fonts" / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf")).string());
    return *slot;
}

Font::Font(const std::string& path) {
    FT_Library lib = Library();
    FT_Face face = nullptr;
    // The null test comes first, so FreeType is not called without a library. On failure face_
    // stays null, which is what loaded() reports and what selects the fallback branches.
    if (!lib || FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        log::Warn("font '{}' not found; text is drawn with the built-in fallback", path);
        return;
    }
    face_ = face;
}

bool Font::CanRead(const std::string& path, std::string& why) {
    // A library of its own: this may run on a worker while the main thread draws text.
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        why = "cannot be checked (FreeType did not start)";
        return false;
    }
    FT_Face face = nullptr;
    bool ok = FT_New_Face(lib, path.c_str(), 0, &face) == 0;
    if (!ok) {
        why = "is not a font FreeType can read";
    } else {
        ok = FT_IS_SCALABLE(face);
        // Index 0 is FreeType's answer for a character the face does not map.
        for (char c : std::string("AZaz09")) ok = ok && FT_Get_Char_Index(face, FT_ULong(c)) != 0;
        if (!ok) why = "is not a scalable font with the Latin letters";
        // The face must go before its library, since closing the library destroys the faces still
        // open in it.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return ok;
}

Font::~Font() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

void Font::SetSize(int px) {
    // currentSize_ starts at 0, so the first positive size always reaches FreeType; later calls
    // with the same size cost nothing.
    if (!face_ || px == currentSize_) return;
    FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, FT_UInt(px));
    currentSize_ = px;
}

bool Font::HasGlyph(char32_t cp) const { return face_ && FT_Get_Char_Index(static_cast<FT_Face>(face_), cp) != 0; }

GlyphBitmap Font::Rasterize(char32_t cp, int px) {
    GlyphBitmap g;
    px = std::clamp(px, 1, 512);
    if (face_) {
        SetSize(px);
        FT_Face face = static_cast<FT_Face>(face_);
        FT_UInt index = FT_Get_Char_Index(face, cp);
        // A missing character is drawn as '?', except the space, which must stay blank.
        if (index == 0 && cp != U' ') index = FT_Get_Char_Index(face, U'?');
        // If loading fails, the bitmap stays empty with a zero advance, so the character takes no
        // room.
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
            FT_GlyphSlot s = face->glyph;
            g.width = int(s->bitmap.width);
            g.height = int(s->bitmap.rows);
            g.left = s->bitmap_left;
            g.top = s->bitmap_top;
            // FreeType advances are in 1/64 pixel: 640 means 10 pixels.
            g.advance = float(s->advance.x) / 64.f;
            g.alpha.resize(size_t(g.width) * size_t(g.height));
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x)
                    g.alpha[size_t(y * g.width + x)] = s->bitmap.buffer[y * s->bitmap.pitch + x];
        }
        return g;
    }
    // Fallback: the stb_easy_font strokes (about 7 px tall capitals on a 10 px advance grid).
    char ch = (cp >= 32 && cp < 127) ? char(cp) : '?';
    // The fallback draws ASCII only; its static buffer is shared by all fonts, so this branch must
    // not run on two threads at once.
    char str[2] = {ch, 0};
    static float buf[4 * 4 * 64];
    int quads = stb_easy_font_print(0, 0, str, nullptr, buf, sizeof buf);
    // At px 22 the scale is 2, giving a bitmap 20 rows high whose top lies 16 above the baseline.
    float scale = float(px) / 11.f;
    g.advance = float(stb_easy_font_width(str)) * scale;
    g.width = std::max(1, int(std::ceil(g.advance)));
    g.height = std::max(1, int(std::ceil(10.f * scale)));
    g.left = 0;
    g.top = int(std::round(8.f * scale));
    g.alpha.assign(size_t(g.width) * size_t(g.height), 0);
    for (int q = 0; q < quads; ++q) {
        float* v = buf + q * 16;  // four vertices of x, y, z, colour
        // Vertices 0 and 2 are opposite corners of the quad. Rounding the near edge down and the
        // far edge up keeps thin strokes at least a pixel wide at small sizes.
        int x0 = int(v[0] * scale), y0 = int(v[1] * scale), x1 = int(std::ceil(v[8] * scale)), y1 = int(std::ceil(v[9] * scale));
        for (int y = std::max(0, y0); y < std::min(g.height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(g.width, x1); ++x) g.alpha[size_t(y * g.width + x)] = 255;
    }
    if (ch == ' ') std::fill(g.alpha.begin(), g.alpha.end(), 0);
    return g;
}

const GlyphInfo& Font::Glyph(char32_t cp, int px) {
    // The same clamp as in Rasterize, so the cache key names the size actually drawn. Each size
    // has its own entry.
    px = std::clamp(px, 1, 512);
    auto key = std::make_pair(cp, px);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    GlyphBitmap b = Rasterize(cp, px);
    GlyphInfo info;
    info.left = b.left;
    info.top = b.top;
    info.width = b.width;
    info.height = b.height;
    info.advance = b.advance;
    // A glyph without pixels, such as a space, keeps an empty region and is cached for its advance
    // alone.
    if (b.width > 0 && b.height > 0) {
        Bitmap img(b.width, b.height);
        for (int i = 0; i < b.width * b.height; ++i) {
            uint8_t* p = &img.pixels[size_t(i) * 4];
            // White pixels with the coverage in alpha let the vertex colour tint the glyph.
            p[0] = p[1] = p[2] = 255;
            p[3] = b.alpha[size_t(i)];
        }
        info.region = Atlas::Instance().Add(img);
    }
    // References into a std::map survive later insertions, so callers may keep this one while
    // asking for other glyphs.
    return cache_.emplace(key, info).first->second;
}

float Font::Ascender(int px) {
    if (!face_) return float(px) * 0.75f;
    SetSize(px);
    return float(static_cast<FT_Face>(face_)->size->metrics.ascender) / 64.f;
}

float Font::LineHeight(int px) {
    if (!face_) return float(px) * 1.15f;
    SetSize(px);
    return float(static_cast<FT_Face>(face_)->size->metrics.height) / 64.f;
}

float Font::Kerning(char32_t a, char32_t b, int px) {
    if (!face_) return 0.f;
    FT_Face face = static_cast<FT_Face>(face_);
    if (!FT_HAS_KERNING(face)) return 0.f;
    SetSize(px);
    FT_Vector k;
    FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b), FT_KERNING_DEFAULT, &k);
    return float(k.x) / 64.f;
}

float Font::MeasureLine(std::u32string_view s, int px) {
    float w = 0.f;
    for (size_t i = 0; i < s.size(); ++i) {
        w += Glyph(s[i], px).advance;
        if (i + 1 < s.size()) w += Kerning(s[i], s[i + 1], px);
    }
    return w;
}

// Works in raster pixels and converts to units at the end: font size 24 at 1.5 pixels per unit is
// laid out with 36-pixel glyphs, each pixel worth 2/3 unit.
TextLayout LayoutText(std::u32string_view text, Font& font, const TextParams& p) {
    TextLayout out;
    const float ppu = std::max(p.pixelsPerUnit, 1e-3f);
    const int px = std::clamp(int(std::lround(p.fontSize * ppu)), 1, 512);
    const float u = 1.f / ppu;  // units per raster pixel
    const float maxWidth = p.rectSize.x * ppu;

    // Break into lines (pixel widths), keeping the index of each line's first character.
    struct Line { size_t begin, end; float width; };
    std::vector<Line> lines;
    size_t start = 0;
    // The bound includes text.size(), so empty text still gives one empty line, and a trailing
    // newline gives an empty last line for the caret.
    while (start <= text.size()) {
        size_t end = start;
        float width = 0.f;
        size_t lastSpace = std::u32string_view::npos;
        float widthAtSpace = 0.f;
        while (end < text.size() && text[end] != U'\n') {
            float adv = font.Glyph(text[end], px).advance;
            // Requiring end > start puts at least one character on a line however narrow the box;
            // without it the outer loop would never advance. With advances of 10 and a width of
            // 35, "ab cd" overflows at 'c' and goes back to the space, leaving "ab" with width 20.
            if (p.wrap && width + adv > maxWidth && end > start) {
                if (lastSpace != std::u32string_view::npos) {
                    end = lastSpace;
                    width = widthAtSpace;
                }
                break;
            }
            // The width is saved before the space is added, so a wrapped line is aligned without
            // its trailing space.
            if (text[end] == U' ') { lastSpace = end; widthAtSpace = width; }
            width += adv;
            ++end;
        }
        lines.push_back({start, end, width});
        if (end >= text.size()) break;
        start = end + 1;  // skip the newline or the space the line broke at
        // A break inside a long word skips nothing: the character that did not fit starts the next
        // line.
        if (text[end] != U'\n' && text[end] != U' ') start = end;
    }

    const float lineH = font.LineHeight(px) * p.lineSpacing;
    const float asc = font.Ascender(px);
    const float totalH = lineH * float(lines.size());
    // The anchors are listed in rows of three: MiddleRight is 5, so column 2 and row 1.
    int col = int(p.alignment) % 3, row = int(p.alignment) / 3;
    float top;  // pixels above rectMin
    float rectH = p.rectSize.y * ppu;
    // With a box 100 high and text 40 high, the top is at 100, 70 or 40 for the upper, middle and
    // lower rows. Text taller than the box is not cut here.
    if (row == 0) top = rectH;
    else if (row == 1) top = (rectH + totalH) * 0.5f;
    else top = totalH;

    out.caret.assign(text.size() + 1, Vec2(0.f));
    out.caretHeight = lineH * u;
    float maxW = 0.f;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& L = lines[li];
        maxW = std::max(maxW, L.width);
        float x;
        float rectW = p.rectSize.x * ppu;
        if (col == 0) x = 0.f;
        else if (col == 1) x = (rectW - L.width) * 0.5f;
        else x = rectW - L.width;
        // The line start and the baseline are rounded to whole raster pixels measured from
        // rectMin, to keep glyph bitmaps off fractional positions.
        x = std::round(x);
        float baseline = std::round(top - asc - lineH * float(li));
        float lineBottom = top - lineH * float(li + 1);
        for (size_t i = L.begin; i < L.end; ++i) {
            out.caret[i] = Vec2(p.rectMin.x + x * u, p.rectMin.y + lineBottom * u);
            const GlyphInfo& g = font.Glyph(text[i], px);
            if (g.width > 0 && g.region.w > 0) {
                PlacedGlyph pg;
                // top - height is the bitmap's lower edge relative to the baseline: top 10 and
                // height 13 reach 3 pixels below it.
                pg.min = p.rectMin + Vec2(x + float(g.left), baseline + float(g.top - g.height)) * u;
                pg.max = pg.min + Vec2(float(g.width), float(g.height)) * u;
                pg.uv = g.region.uv;
                pg.page = g.region.page;
                out.glyphs.push_back(pg);
            }
            x += g.advance;
            // Kerning applies within a line only, never across a break.
            if (i + 1 < L.end) x += font.Kerning(text[i], text[i + 1], px);
        }
        // Caret after the line's last character (and for the skipped break character).
        for (size_t i = L.end; i < text.size() + 1 && (i == L.end || i < (li + 1 < lines.size() ? lines[li + 1].begin : text.size() + 1)); ++i)
            out.caret[i] = Vec2(p.rectMin.x + x * u, p.rectMin.y + lineBottom * u);
    }
    out.size = Vec2(maxW * u, totalH * u);
    return out;
}

}  // namespace engine::ui
