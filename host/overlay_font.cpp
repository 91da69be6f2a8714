// The overlay font and text drawing over stb_truetype. No glyph cache: every
// call rasterises each glyph again into one reused coverage buffer.
#include "host/overlay_font.h"

#include "mods/host/overlay/vq_font.h"

#include <cmath>
#include <cstring>

// Loads one font and blends its glyphs into an overlay surface. OverlayFontReady has to succeed
// before text is measured or drawn, because the text routines use s_font and s_unitsPerEm without
// checking s_state. DrawSpaced hands single characters to DrawText, which rasterises them into the
// shared s_glyph buffer and passes each covered pixel to OverlayBlendPixel.
OverlaySurface g_OverlaySurface;

namespace
{

stbtt_fontinfo s_font;
int s_state; // 0 not tried, 1 ready, -1 failed (final)
const unsigned char *s_bytes;
unsigned int s_length;
float s_unitsPerEm = 1000.0f;
unsigned char s_glyph[65536]; // one glyph's coverage, box width as stride

// Pixels per font unit: at size 20 with 1000 units to the em this is 0.02, so an advance of 600
// units moves the pen 12 pixels.
float Scale(float size)
{
    return size / s_unitsPerEm;
}

float Advance(int glyph, float scale)
{
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&s_font, glyph, &advance, &bearing);
    return float(advance) * scale;
}

} // namespace

// Stores the pointer without copying, so the bytes must outlive the font's use. The load itself
// waits for the next OverlayFontReady.
void OverlayFontReset(const unsigned char *bytes, unsigned int length)
{
    s_bytes = bytes;
    s_length = length;
    s_state = 0;
}

int OverlayFontReady(void)
{
    if (s_state != 0) return s_state == 1;
    const unsigned char *bytes = s_bytes ? s_bytes : ibm_plex_sans_ttf;
    const unsigned int length = s_bytes ? s_length : ibm_plex_sans_ttf_len;
    const int units = vq_font_open(&s_font, bytes, length);
    s_state = units > 0 ? 1 : -1;
    if (units > 0) s_unitsPerEm = float(units);
    return s_state == 1;
}

void OverlayBlendPixel(OverlaySurface *surface, int x, int y, float r, float g, float b, float a)
{
    if (a <= 0.0f) return;
    if (x < 0 || x >= surface->width || y < 0 || y >= surface->height - 1) return;
    uint8_t *p = reinterpret_cast<uint8_t *>(&surface->pixels[size_t(y) * surface->width + x]);
    const float keep = 1.0f - a;
    // The fourth factor is 1, so alpha follows the same formula as the colours. A byte of 100
    // under a = 0.5 and a colour of 1 becomes int(50 + 127.5 + 0.5) = 178.
    const float k[4] = {r, g, b, 1.0f};
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(int(float(p[i]) * keep + 255.0f * a * k[i] + 0.5f));
}

float OverlayTextWidth(const char *text, float size)
{
    const float scale = Scale(size);
    float width = 0.0f;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c)
        width += Advance(stbtt_FindGlyphIndex(&s_font, *c), scale);
    return width;
}

void DrawText(OverlaySurface *surface, const char *text, int align, float x, float y, float size,
              float r, float g, float b, float a)
{
    if (!text || !*text) return;
    const float scale = Scale(size);
    float pen = x;
    if (align == 1) pen = x - OverlayTextWidth(text, size) / 2.0f;
    if (align == 2) pen = x - OverlayTextWidth(text, size);
    const int baseline = int(std::floor(y + 0.5f));
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c) {
        const int glyph = stbtt_FindGlyphIndex(&s_font, *c);
        const float advance = Advance(glyph, scale);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&s_font, glyph, scale, scale, 0.0f, 0.0f, &x0, &y0, &x1,
                                        &y1);
        const int w = x1 - x0, h = y1 - y0;
        // 256 x 256 is exactly the size of s_glyph. Larger boxes and empty ones, such as a space,
        // draw nothing but still advance the pen.
        if (w >= 1 && w <= 256 && h >= 1 && h <= 256) {
            stbtt_MakeGlyphBitmapSubpixel(&s_font, s_glyph, w, h, w, scale, scale, 0.0f, 0.0f,
                                          glyph);
            // The glyph lands on a whole pixel while pen keeps its fraction, so rounding does not
            // add up along the line.
            const int left = x0 + int(std::floor(pen + 0.5f)), top = y0 + baseline;
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    const int coverage = s_glyph[j * w + i];
                    if (coverage)
                        OverlayBlendPixel(surface, left + i, top + j, r, g, b,
                                          a * float(coverage) / 255.0f);
                }
        }
        pen += advance;
    }
}

void DrawSpaced(OverlaySurface *surface, const char *text, int align, float x, float y, float size,
                float spacing, float r, float g, float b, float a)
{
    if (!text || !*text) return;
    const size_t n = std::strlen(text);
    float pen = x;
    if (align != 0) {
        float width = OverlayTextWidth(text, size);
        // n characters have n - 1 gaps: three letters with a spacing of 3 add 6 pixels. The step
        // after the last letter is left out of the alignment.
        if (n >= 2) width += spacing * float(n - 1);
        pen = align == 1 ? x - width / 2.0f : x - width;
    }
    const float scale = Scale(size);
    for (size_t i = 0; i < n; ++i) {
        const char one[2] = {text[i], 0};
        DrawText(surface, one, 0, pen, y, size, r, g, b, a);
        pen += spacing + Advance(stbtt_FindGlyphIndex(&s_font, (unsigned char)text[i]), scale);
    }
}
