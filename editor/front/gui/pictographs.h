// The pictographs of the captions. The toolkit's characters are 16 bits wide
// and the text fonts carry none of them, so each is rasterised from a
// monochrome emoji font into the font atlas as a glyph of its own, at a
// private-use code point that the caption helper writes in its place.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gui::pictographs
{

/// The pictographs the captions use, in the order of their atlas code points.
std::span<const char32_t> All();

/// The code point the atlas draws `cp` at: its private-use code point for a
/// pictograph of the table, `cp` itself for anything else.
uint32_t AtlasCodePoint(uint32_t cp);

/// Rasterises the pictographs into an atlas. Reserve before the atlas is
/// built, Paint after it is built and before its pixels are read as RGBA.
class AtlasGlyphs
{
  public:
    AtlasGlyphs();
    ~AtlasGlyphs();
    AtlasGlyphs(const AtlasGlyphs &) = delete;
    AtlasGlyphs &operator=(const AtlasGlyphs &) = delete;

    /// Reserves one rectangle of the atlas per pictograph found in the font
    /// files, as a glyph of `font` fitted into a line of `size` pixels.
    /// Pictographs no font file has stay out (and are dropped from captions).
    void Reserve(ImFontAtlas &atlas, ImFont *font, float size);
    /// Draws the reserved glyphs into the built atlas.
    void Paint(ImFontAtlas &atlas) const;

  private:
    struct Font;
    struct Glyph {
        int rect = -1; // custom rectangle of the atlas
        const Font *font = nullptr;
        int index = 0;      // glyph in that font
        float scale = 0.0f; // font units to pixels
    };
    std::vector<std::unique_ptr<Font>> m_fonts;
    std::vector<Glyph> m_glyphs;
};

} // namespace gui::pictographs
