// The overlay surface and its two drawing operations: anti-aliased rounded
// rectangles and one line of text over stb_truetype. No glyph cache: every
// draw rasterises each glyph again into one reused coverage buffer.
#include "mods/host/overlay/vq_ui.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "mods/host/overlay/vq_font.h"
#include "mods/host/panel/vq_menu.h"

// Paints premultiplied pixels on the CPU for later upload. A caller begins a surface, fills
// rectangles and draws text in back-to-front order, then finishes it; both drawing calls work out
// a coverage per pixel and pass it to one blend step, which also does the clipping. Measuring and
// drawing text share the font record, opened on first use, and walk the translated string with the
// same decoder and advances, so alignment matches what is drawn. The font record and glyph buffer
// are static, which ties text calls to one thread.
#define VQ_GLYPH_MAX 256

static stbtt_fontinfo s_font;
static int s_font_state; /* 0 not tried, 1 ready, -1 failed (not retried) */
static unsigned char s_glyph[VQ_GLYPH_MAX * VQ_GLYPH_MAX];

int vq_ui_font_ready(void)
{
    if (s_font_state == 0)
        s_font_state = vq_font_open(&s_font, ibm_plex_sans_ttf, ibm_plex_sans_ttf_len) > 0 ? 1 : -1;
    return s_font_state == 1;
}

// The surface must be zero-initialised or come from an earlier begin, because a change of size
// frees its old pixels. The size fields are set after the allocation succeeds, so a failure leaves
// an empty surface that the drawing calls ignore.
int vq_ui_surface_begin(VqUiSurface *surface, int width, int height)
{
    if (surface == nullptr) return 0;
    if (width > 0 && height > 0 && surface->pixels != nullptr && surface->width == width &&
        surface->height == height + 1) {
        memset(surface->pixels, 0, (size_t)width * (size_t)(height + 1) * 4);
        return 1;
    }
    free(surface->pixels);
    surface->pixels = nullptr;
    surface->width = surface->height = 0;
    if (width <= 0 || height <= 0) return 0;
    surface->pixels = (uint8_t *)calloc((size_t)width * (size_t)(height + 1), 4);
    if (surface->pixels == nullptr) return 0;
    surface->width = width;
    surface->height = height + 1;
    return 1;
}

void vq_ui_surface_finish(VqUiSurface *surface)
{
    if (surface == nullptr || surface->pixels == nullptr || surface->height < 1) return;
    // Sets the alpha byte of the last row's first pixel. For a picture 400 wide and 55 high the
    // stored height is 56, so the index is 55 * 400 * 4 + 3 = 88003.
    surface->pixels[(size_t)(surface->height - 1) * (size_t)surface->width * 4 + 3] = 255;
}

void vq_ui_surface_free(VqUiSurface *surface)
{
    if (surface == nullptr) return;
    free(surface->pixels);
    surface->pixels = nullptr;
    surface->width = surface->height = 0;
}

VqUiColor vq_ui_alpha(VqUiColor colour, float alpha)
{
    colour.a = alpha;
    return colour;
}

/* Premultiplied source-over of coverage c; the backdrop row is never touched. */
static void blend(VqUiSurface *surface, int x, int y, float c, float r, float g, float b, float a)
{
    const float s = a * c;
    if (!(s > 0.0f) || x < 0 || y < 0 || x >= surface->width || y >= surface->height - 1) return;
    uint8_t *p = surface->pixels + ((size_t)y * (size_t)surface->width + (size_t)x) * 4;
    // The fourth source value is 1, so alpha follows the same formula as the premultiplied
    // colours: white at half strength over an empty pixel gives 128 in all four channels.
    const float v[4] = {r, g, b, 1.0f};
    for (int k = 0; k < 4; k++)
        p[k] = (uint8_t)(int)((float)p[k] * (1.0f - s) + v[k] * s * 255.0f + 0.5f);
}

// Uses the signed distance from each pixel centre to a box shrunk by the radius on every side;
// points at distance radius from that box form the rounded outline.
void vq_ui_fill_round_rect(VqUiSurface *surface, float x, float y, float w, float h, float radius,
                           VqUiColor colour)
{
    if (surface == nullptr || surface->pixels == nullptr || !(colour.a > 0.0f)) return;
    const float cx = x + w / 2, cy = y + h / 2;
    const float ex = w / 2 - radius, ey = h / 2 - radius;
    // Starts one pixel early on the left and top so that partly covered edge pixels are visited.
    const int j0 = (int)x - 1, j1 = (int)(x + w), i0 = (int)y - 1, i1 = (int)(y + h);
    for (int i = i0; i <= i1; i++) {
        if (i < 0 || i >= surface->height - 1) continue;
        for (int j = j0; j <= j1; j++) {
            if (j < 0 || j >= surface->width) continue;
            const float qx = fabsf((float)j + 0.5f - cx) - ex;
            const float qy = fabsf((float)i + 0.5f - cy) - ey;
            const float ox = qx > 0 ? qx : 0, oy = qy > 0 ? qy : 0;
            const float inside = qx > qy ? qx : qy;
            // Outside the inner box this is the distance to its nearest edge or corner; inside it
            // is negative.
            const float d = sqrtf(ox * ox + oy * oy) + (inside < 0 ? inside : 0);
            // Coverage falls from 1 to 0 across one pixel centred on the outline. With x 0, width
            // 100 and radius 10, column 0 at mid-height has distance 9.5 and coverage 1, while
            // column -1 has 10.5 and coverage 0, so edges on whole pixels stay sharp.
            float c = radius - d + 0.5f;
            c = c < 0 ? 0 : (c > 1 ? 1 : c);
            blend(surface, j, i, c, colour.r, colour.g, colour.b, colour.a);
        }
    }
}

// Consumes at least one byte, even a terminator, so callers test for the end first. A terminator
// inside a sequence fails the continuation test, which stops the read there. For example E2 82 AC
// yields 2, then 0x82, then 0x20AC.
uint32_t vq_ui_utf8_next(const char **text)
{
    const unsigned char *p = (const unsigned char *)*text;
    const unsigned lead = p[0];
    *text += 1;
    if (lead < 0x80) return lead;
    int extra;
    uint32_t value, least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, value = lead & 0x07, least = 0x10000;
    } else {
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; k++) {
        // A missing continuation: the offending byte starts the next character.
        if (p[k] < 0x80 || p[k] > 0xBF) return 0xFFFD;
        value = (value << 6) | (p[k] & 0x3F);
        *text += 1;
    }
    // Rejects overlong forms, surrogates and values past the Unicode range; E0 80 80 decodes to 0,
    // below its least value of 0x800. The whole sequence is already consumed and becomes one
    // replacement character.
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0xFFFD;
    return value;
}

static float glyph_advance(int glyph, float scale)
{
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&s_font, glyph, &advance, &bearing);
    return (float)advance * scale;
}

static float font_scale(float size)
{
    return stbtt_ScaleForMappingEmToPixels(&s_font, size);
}

float vq_ui_text_width(const char *text, float size)
{
    const char *t = vq_l10n_ui(text ? text : "");
    if (t == nullptr || t[0] == '\0' || !vq_ui_font_ready()) return 0.0f;
    const float scale = font_scale(size);
    float width = 0.0f;
    // Sums plain advances without kerning, as the drawing loop does; adding kerning to one of them
    // would shift centred and right-aligned text.
    while (*t != '\0') {
        const uint32_t cp = vq_ui_utf8_next(&t);
        width += glyph_advance(stbtt_FindGlyphIndex(&s_font, (int)cp), scale);
    }
    return width;
}

void vq_ui_draw_text(VqUiSurface *surface, const char *text, int align, float x, float y,
                     float size, float r, float g, float b, float a)
{
    if (surface == nullptr || surface->pixels == nullptr || !vq_ui_font_ready()) return;
    const char *t = vq_l10n_ui(text ? text : "");
    if (t == nullptr || t[0] == '\0') return;
    // Passes the untranslated text, because the width function does its own translation.
    const float width = vq_ui_text_width(text, size);
    if (align == 1) x -= width / 2;
    if (align == 2) x -= width;
    const float scale = font_scale(size);
    const int baseline = (int)(y + 0.5f);
    float pen = x;
    while (*t != '\0') {
        const int glyph = stbtt_FindGlyphIndex(&s_font, (int)vq_ui_utf8_next(&t));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&s_font, glyph, scale, scale, 0, 0, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        // Too large for the glyph buffer: skipped, but the pen still advances.
        if (w > 0 && h > 0 && w <= VQ_GLYPH_MAX && h <= VQ_GLYPH_MAX) {
            stbtt_MakeGlyphBitmapSubpixel(&s_font, s_glyph, w, h, w, scale, scale, 0, 0, glyph);
            // The pen keeps its fraction and is rounded for each glyph separately, so rounding
            // errors do not add up along the line. The box offsets x0 and y0 are relative to the
            // pen and baseline, with y0 negative for parts above the baseline.
            const int left = (int)(pen + 0.5f) + x0;
            for (int row = 0; row < h; row++)
                for (int col = 0; col < w; col++) {
                    const unsigned char c = s_glyph[row * w + col];
                    if (c != 0)
                        blend(surface, left + col, baseline + y0 + row, (float)c / 255.0f, r, g, b,
                              a);
                }
        }
        pen += glyph_advance(glyph, scale);
    }
}
