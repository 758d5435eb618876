#pragma once
// Fonts through FreeType (the bundled DejaVu faces) with glyphs cached in the UI atlas, UTF-8
// decoding and text layout. When the font file is missing a built-in fallback (ASCII only)
// draws the text, with one log line.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/atlas.h"

namespace engine::ui {

std::u32string DecodeUtf8(std::string_view s);
std::string EncodeUtf8(std::u32string_view s);

struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;  // pen to bitmap's left edge; baseline to bitmap's top edge (y up)
    float advance = 0.f;
    std::vector<uint8_t> alpha;
};

struct GlyphInfo {
    AtlasRegion region;
    int left = 0, top = 0, width = 0, height = 0;
    float advance = 0.f;
};

class Font {
public:
    // The regular or bold face, loaded on first use from content/fonts.
    static Font& Get(bool bold = false);
    // Loads a face from a file (for tests and other faces); check loaded().
    explicit Font(const std::string& path);
    // True when FreeType reads `path` as a scalable font with the Latin letters; else false and
    // why, in words.
    static bool CanRead(const std::string& path, std::string& why);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool loaded() const { return face_ != nullptr; }
    // True when the face has a glyph of its own for `cp` (a missing one is drawn as '?').
    bool HasGlyph(char32_t cp) const;
    GlyphBitmap Rasterize(char32_t cp, int pixelSize);
    const GlyphInfo& Glyph(char32_t cp, int pixelSize);
    float Ascender(int pixelSize);
    float LineHeight(int pixelSize);
    float Kerning(char32_t a, char32_t b, int pixelSize);
    // Width in pixels of one line of text.
    float MeasureLine(std::u32string_view s, int pixelSize);

private:
    void SetSize(int px);
    void* face_ = nullptr;  // FT_Face
    int currentSize_ = 0;
    std::map<std::pair<char32_t, int>, GlyphInfo> cache_;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct PlacedGlyph {
    Vec2 min, max;  // local units, y up
    Vec4 uv;
    int page = 0;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<Vec2> caret;  // caret position (bottom of the line) before each character, and after the last
    float caretHeight = 0.f;
    Vec2 size{0.f};           // the laid-out text's width and height in units
};

struct TextParams {
    float fontSize = 24.f;     // units
    float pixelsPerUnit = 1.f; // raster pixels per unit (the canvas scale)
    Vec2 rectMin{0.f}, rectSize{100.f};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.f;
};

TextLayout LayoutText(std::u32string_view text, Font& font, const TextParams& p);

}  // namespace engine::ui
