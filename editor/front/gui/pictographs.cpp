/*
 * Gives each pictograph a glyph in the font atlas, rasterised by stb_truetype. The table's order
 * fixes the code points, and both AtlasCodePoint and Reserve count from the same base, so captions
 * and atlas agree. Reserve loads the fonts, picks a font and scale for each pictograph and books a
 * rectangle; Paint later renders with those same choices into the packed places. Both calls must
 * get the same atlas, since the stored rectangle indices belong to it.
 */
#include "editor/front/gui/pictographs.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace gui::pictographs
{

namespace
{

// Every pictograph of a caption that the text fonts lack. The emoji font has
// all but the newest, which the pixel font's upper planes carry.
// clang-format off
constexpr char32_t kPictographs[] = U"⏱✨❓🃏🎒🎯🏆🏛👩💊💥💾💿📁📂📋📍📤📥📦🔍🔑🔒🔧🔫🗑🗺🚀🛡🧬";
// clang-format on
constexpr size_t kCount = std::size(kPictographs) - 1;
// The toolkit's characters are 16 bits wide, so table index i is drawn at 0xE000 + i; index 2
// becomes 0xE002.
constexpr uint32_t kPrivateUse = 0xE000;

// Font files with the pictographs as outlines, tried in this order for each.
constexpr const char *kFontFiles[] = {
    "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
    "/usr/share/fonts/opentype/unifont/unifont_upper.otf",
};

} // namespace

// stbtt_fontinfo points into the bytes rather than copying them, so the two live together and the
// bytes must not change after loading. Each Font is allocated separately, which keeps the glyphs'
// pointers valid as the list grows.
struct AtlasGlyphs::Font {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
};

std::span<const char32_t> All()
{
    return {kPictographs, kCount};
}

uint32_t AtlasCodePoint(uint32_t cp)
{
    for (size_t i = 0; i < kCount; ++i)
        if (kPictographs[i] == cp) return kPrivateUse + static_cast<uint32_t>(i);
    return cp;
}

AtlasGlyphs::AtlasGlyphs() = default;
// Defined here, where Font is complete, because destroying the unique_ptr list needs the full
// type.
AtlasGlyphs::~AtlasGlyphs() = default;

void AtlasGlyphs::Reserve(ImFontAtlas &atlas, ImFont *font, float size)
{
    for (const char *path : kFontFiles) {
        std::ifstream in(path, std::ios::binary);
        auto loaded = std::make_unique<Font>();
        loaded->bytes.assign(std::istreambuf_iterator<char>(in), {});
        const unsigned char *data = loaded->bytes.data();
        // A missing file reads as no bytes, so absent and unusable fonts are both skipped.
        if (loaded->bytes.empty() ||
            !stbtt_InitFont(&loaded->info, data, stbtt_GetFontOffsetForIndex(data, 0)))
            continue;
        m_fonts.push_back(std::move(loaded));
    }
    for (size_t i = 0; i < kCount; ++i) {
        for (const std::unique_ptr<Font> &f : m_fonts) {
            const int index = stbtt_FindGlyphIndex(&f->info, static_cast<int>(kPictographs[i]));
            // Index 0 is the font's missing-glyph entry, so the next font gets its turn.
            if (index == 0) continue;
            float scale = stbtt_ScaleForPixelHeight(&f->info, size);
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetGlyphBitmapBox(&f->info, index, scale, scale, &x0, &y0, &x1, &y1);
            if (y1 - y0 > size) { // taller than a line: drawn smaller to fit
                // With a 16 pixel line and a box 20 high, the scale drops to 0.8 of itself and the
                // box is measured again at the new scale.
                scale *= size / static_cast<float>(y1 - y0);
                stbtt_GetGlyphBitmapBox(&f->info, index, scale, scale, &x0, &y0, &x1, &y1);
            }
            if (x1 <= x0 || y1 <= y0) continue;
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&f->info, index, &advance, &bearing);
            const int width = x1 - x0, height = y1 - y0;
            // Centred on the line, as pictographs sit between words.
            const ImVec2 offset(static_cast<float>(x0),
                                std::round((size - static_cast<float>(height)) / 2));
            const int rect = atlas.AddCustomRectFontGlyph(
                font, static_cast<ImWchar>(kPrivateUse + i), width, height,
                std::max(static_cast<float>(advance) * scale, static_cast<float>(x1)), offset);
            m_glyphs.push_back({rect, f.get(), index, scale});
            break;
        }
    }
}

void AtlasGlyphs::Paint(ImFontAtlas &atlas) const
{
    unsigned char *pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    if (!pixels) return;
    for (const Glyph &g : m_glyphs) {
        const ImFontAtlasCustomRect *r = atlas.GetCustomRectByIndex(g.rect);
        // A rectangle that found no room in the atlas has no valid position to draw at.
        if (!r || !r->IsPacked()) continue;
        // The atlas is one byte per pixel, so its width is also the row stride: a rectangle at x
        // 10, y 3 in an atlas 512 wide starts at byte 1546.
        stbtt_MakeGlyphBitmap(&g.font->info, pixels + r->Y * width + r->X, r->Width, r->Height,
                              width, g.scale, g.scale, g.index);
    }
}

} // namespace gui::pictographs
