// The overlay paint kit. Every routine writes straight into the surface's
// pixels; gradients are one-pixel strips.
#include "host/overlay_paint.h"

#include "host/settings_overlay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

// Paints the panel's frame, title, rows and help box by blending rectangles and text over what the
// surface already holds. Shapes come down to LookRect and OverlayBlendPixel, text to DrawText, so
// later calls cover earlier ones and PaintFrame belongs before the contents. Text needs a ready
// font. Layout figures are in design units multiplied by the context's scale s, though some
// arguments arrive already in pixels. OverlayComputeStateLayout derives the scale and panel
// position from the window size and the settings state.
void LookRect(OverlaySurface *surface, int x, int y, int w, int h, float r, float g, float b,
              float a)
{
    if (w < 1 || h < 1 || a <= 0.0f) return;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The last surface row is left out of the clip, as it is not part of the panel.
    const int x1 = std::min(x + w, int(surface->width)), y1 = std::min(y + h, surface->height - 1);
    for (int row = y0; row < y1; ++row)
        for (int column = x0; column < x1; ++column)
            OverlayBlendPixel(surface, column, row, r, g, b, a);
}

void LookFill(OverlaySurface *surface, int x, int y, int w, int h, OverlayColour c, float a)
{
    LookRect(surface, x, y, w, h, c.r, c.g, c.b, a);
}

void LookBorder(OverlaySurface *surface, int x, int y, int w, int h, OverlayColour c, float a)
{
    LookFill(surface, x, y, w, 1, c, a);
    LookFill(surface, x, y + h - 1, w, 1, c, a);
    // The sides start one pixel in and are two shorter, so the corner pixels are not blended
    // twice, which would show with a translucent colour.
    LookFill(surface, x, y + 1, 1, h - 2, c, a);
    LookFill(surface, x + w - 1, y + 1, 1, h - 2, c, a);
}

// Draws into g_OverlaySurface, unlike the routines that take a surface. Coverage comes from the
// distance between a pixel's centre and an inner box shrunk by radius, which gives smooth edges.
void FillRoundRect(float x, float y, float w, float h, float radius, float r, float g, float b,
                   float a)
{
    OverlaySurface *surface = &g_OverlaySurface;
    const float cx = x + w / 2, cy = y + h / 2, hx = w / 2 - radius, hy = h / 2 - radius;
    // Goes one pixel beyond the box so that partly covered edge pixels are visited.
    for (int j = int(std::floor(y)) - 1; j <= int(std::ceil(y + h)); ++j)
        for (int i = int(std::floor(x)) - 1; i <= int(std::ceil(x + w)); ++i) {
            const float dx = std::fabs(float(i) + 0.5f - cx) - hx;
            const float dy = std::fabs(float(j) + 0.5f - cy) - hy;
            const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
            const float distance = std::min(std::max(dx, dy), 0.0f) + std::sqrt(ox * ox + oy * oy);
            // For a 40 x 20 box at 0,0 with radius 4, pixel 1,1 is 2.5 past the inner box both
            // ways: distance 3.54, coverage 0.96. Pixel 0,0 has distance 4.95 and gets 0.
            const float coverage = std::clamp(radius - distance + 0.5f, 0.0f, 1.0f);
            if (a * coverage > 0.0f) OverlayBlendPixel(surface, i, j, r, g, b, a * coverage);
        }
}

void LookCorners(OverlaySurface *surface, int x, int y, int w, int h, int length, int thickness,
                 float r, float g, float b, float a)
{
    const int bars[8][4] = {
        {x, y, length, thickness},
        {x, y, thickness, length},
        {x + w - length, y, length, thickness},
        {x + w - thickness, y, thickness, length},
        {x, y + h - thickness, length, thickness},
        {x, y + h - length, thickness, length},
        {x + w - length, y + h - thickness, length, thickness},
        {x + w - thickness, y + h - length, thickness, length},
    };
    for (const auto &bar : bars)
        LookRect(surface, bar[0], bar[1], bar[2], bar[3], r, g, b, a);
}

// Column k is 2 + 2k pixels tall and starts k rows above top, so the shape is symmetric about the
// line between rows top and top + 1. The point faces against step: with step -1 the columns widen
// to the left and it points right.
void LookTriangle(OverlaySurface *surface, int tip, int step, int columns, int top, OverlayColour c,
                  float a)
{
    for (int k = 0; k < columns; ++k)
        LookFill(surface, tip + step * k, top - k, 1, 2 + 2 * k, c, a);
}

namespace
{

// Fraction fading out over n columns: 1 - k / (n - 1), 1 for a single column.
float Fade(int k, int n)
{
    // Five columns give 1, 0.75, 0.5, 0.25 and 0. The test on n avoids dividing by zero for a
    // single column.
    return n > 1 ? 1.0f - float(k) / float(n - 1) : 1.0f;
}

} // namespace

void LookLetters(OverlaySurface *surface, const char *text, float x, float y, float size, float gap,
                 OverlayColour c, float a)
{
    float pen = x;
    for (const char *p = text; *p; ++p) {
        const char one[2] = {*p, 0};
        DrawText(surface, one, 0, pen, y, size, c.r, c.g, c.b, a);
        pen += OverlayTextWidth(one, size) + gap;
    }
}

// width and height are in pixels here, while LookTitle and LookRowBand take their width in design
// units.
void PaintFrame(const OverlayPaintContext *context, float width, float height)
{
    OverlaySurface *surface = context->surface;
    const float s = context->s;
    const int W = int(std::ceil(width)), H = int(std::ceil(height));
    for (int i = 0; i < H; ++i) {
        // t runs from 0 on the top row to 1 on the bottom one, taking the colour from 0.055,
        // 0.075, 0.14 down to 0.010, 0.014, 0.032.
        const float t = H > 1 ? float(i) / float(H - 1) : 0.0f;
        LookRect(surface, 0, i, W, 1, 0.055f - 0.045f * t, 0.075f - 0.061f * t, 0.14f - 0.108f * t,
                 0.97f);
    }
    for (int i = 0; i < H; i += 3)
        LookFill(surface, 1, i, W - 2, 1, kOverlayLine, 0.022f);
    LookBorder(surface, 0, 0, W, H, kOverlayLine, 0.5f);
    const int e = int(5 * s);
    LookBorder(surface, e, e, W - 2 * e, H - 2 * e, kOverlayLine, 0.13f);
    LookCorners(surface, 0, 0, W, H, int(22 * s), std::max(int(2 * s), 2), kOverlayLine.r,
                kOverlayLine.g, kOverlayLine.b, 0.95f);
}

void LookTitle(const OverlayPaintContext *context, const char *title, const char *subtitle,
               float width, float rule_y)
{
    OverlaySurface *surface = context->surface;
    const float s = context->s;
    LookLetters(surface, "VANTOR QEL", 32 * s, 26 * s, 11 * s, 4 * s, kOverlayAccent, 1.0f);
    // Align 2 makes the subtitle end 32 units from the right edge, mirroring the left margin of
    // the title.
    DrawSpaced(surface, subtitle, 2, (width - 32) * s, 26 * s, 11 * s, 3 * s, kOverlayMuted.r,
               kOverlayMuted.g, kOverlayMuted.b, 0.85f);
    LookLetters(surface, title, 32 * s, 55 * s, 24 * s, 5 * s, kOverlayText, 1.0f);
    // The rule leaves 32 units free on both sides. It is painted column by column because its
    // alpha fades to the right.
    const int n = int((width - 64) * s), x = int(32 * s);
    const int rule_h = std::max(int(2 * s), 2);
    for (int k = 0; k < n; ++k)
        LookFill(surface, x + k, int(rule_y * s), 1, rule_h, kOverlayAccent, Fade(k, n));
    LookFill(surface, x, int((rule_y + 6) * s), n, 1, kOverlayLine, 0.08f);
}

// width is in design units, but top and centre are already pixels and are not scaled again.
void LookRowBand(const OverlayPaintContext *context, int selected, int first, float width,
                 float top, float centre)
{
    OverlaySurface *surface = context->surface;
    const float s = context->s;
    if (selected) {
        const int n = int((width - 32) * s), x = int(16 * s), y = int(top + 4 * s), h = int(38 * s);
        for (int k = 0; k < n; ++k) {
            const float f = Fade(k, n);
            LookFill(surface, x + k, y, 1, h, kOverlayBand, 0.34f * f);
            LookFill(surface, x + k, y, 1, 1, kOverlayLine, 0.55f * f);
            LookFill(surface, x + k, y + h - 1, 1, 1, kOverlayLine, 0.4f * f);
        }
        const int m = int(6 * s + 0.5f);
        // Points right at the row. At s = 1 with centre 100 it fills columns 36 to 41, and its tip
        // covers rows 99 and 100, hence the -1 on top.
        LookTriangle(surface, int(42 * s + 0.5f) - 1, -1, m, int(centre + 0.5f) - 1, kOverlayAccent,
                     1.0f);
        return;
    }
    // The hairline separates a row from the one above, so the first row has none; a selected row
    // has returned already.
    if (first) return;
    const int n = int((width - 80) * s), x = int(48 * s);
    for (int k = 0; k < n; ++k)
        LookFill(surface, x + k, int(top), 1, 1, kOverlayLine, 0.07f * Fade(k, n));
}

// The colour arguments apply to the label; the value takes its colour from its text and from
// highlight. centre and baseline are in pixels.
void PaintValueRow(const OverlayPaintContext *context, const char *label, const char *value,
                   int selected, int highlight, float centre, float baseline, float r, float g,
                   float b, float a)
{
    OverlaySurface *surface = context->surface;
    const float s = context->s;
    DrawText(surface, label, 0, 48 * s, baseline, 17 * s, r, g, b, a);
    // The box spans 324 to 562 units, so 443, where the values are centred, is its middle.
    const int bx = int(324 * s), by = int(centre - 15 * s), bw = int(238 * s), bh = int(30 * s);
    LookRect(surface, bx, by, bw, bh, 0, 0, 0, selected ? 0.45f : 0.25f);
    LookBorder(surface, bx, by, bw, bh, kOverlayLine, selected ? 0.38f : 0.12f);
    if (selected) {
        const int m = int(5 * s + 0.5f), top = int(centre + 0.5f) - 1;
        // The two arrows point outwards, the left one from 338 and the right one from 548, both
        // 105 units from the middle at 443.
        LookTriangle(surface, int(338 * s + 0.5f), 1, m, top, kOverlayAccent, 1.0f);
        LookTriangle(surface, int(548 * s + 0.5f) - 1, -1, m, top, kOverlayAccent, 1.0f);
    }
    // The match is exact, capitals included; any other text is drawn as given in the last branch.
    if (std::strcmp(value, "On") == 0) {
        DrawSpaced(surface, "ON", 1, 443 * s, baseline - s, 14 * s, 3 * s, kOverlayAccent.r,
                   kOverlayAccent.g, kOverlayAccent.b, selected ? 1.0f : 0.85f);
    } else if (std::strcmp(value, "Off") == 0) {
        DrawSpaced(surface, "OFF", 1, 443 * s, baseline - s, 14 * s, 3 * s, kOverlayMuted.r,
                   kOverlayMuted.g, kOverlayMuted.b, 0.9f);
    } else {
        const OverlayColour c = highlight ? kOverlayAccent : kOverlayText;
        DrawText(surface, value, 1, 443 * s, baseline, 17 * s, c.r, c.g, c.b,
                 highlight || selected ? 1.0f : 0.85f);
    }
}

// top and height are in design units here, unlike the pixel positions of the row painters.
void LookHelpBox(const OverlayPaintContext *context, const char *help, const char *hint, float top,
                 float height)
{
    OverlaySurface *surface = context->surface;
    const float s = context->s;
    const int x = int(16 * s), y = int(top * s), w = int(568 * s), n = int(height * s);
    for (int i = 0; i < n; ++i) {
        const float t = n > 1 ? float(i) / float(n - 1) : 0.0f;
        LookRect(surface, x, y + i, w, 1, 0.02f - 0.02f * t, 0.03f - 0.03f * t, 0.06f - 0.06f * t,
                 0.85f);
    }
    LookBorder(surface, x, y, w, n, kOverlayLine, 0.3f);
    LookCorners(surface, x, y, w, n, int(10 * s), 1, kOverlayLine.r, kOverlayLine.g, kOverlayLine.b,
                0.85f);

    if (help && *help) {
        // First line: the longest run of whole words fitting 536 units, at
        // least one word, at most 319 characters.
        char first[320] = {0};
        const size_t length = std::strlen(help);
        size_t cut = 0;
        // Running up to i == length makes the end of the text count as a word end. "Set the
        // volume" is tried at 3, 7 and 14 characters.
        for (size_t i = 0; i <= length && i <= 319; ++i) {
            if (i < length && help[i] != ' ') continue;
            char candidate[320];
            std::memcpy(candidate, help, i);
            candidate[i] = 0;
            // A candidate that is too wide is dropped if an earlier cut exists. Otherwise it is
            // kept by the next line, so a first word wider than the box still gets drawn.
            if (cut != 0 && OverlayTextWidth(candidate, 14 * s) > 536 * s) break;
            cut = i;
            if (OverlayTextWidth(candidate, 14 * s) > 536 * s) break;
        }
        // cut is still 0 when no word ended within 319 characters; the text is then split inside
        // the word.
        if (cut == 0) cut = std::min<size_t>(length, 319);
        std::memcpy(first, help, cut);
        first[cut] = 0;
        DrawText(surface, first, 0, 32 * s, (top + 23) * s, 14 * s, kOverlayText.r, kOverlayText.g,
                 kOverlayText.b, 1.0f);
        const char *rest = help + cut;
        // Drops the spaces at the break so the second line starts flush left.
        while (*rest == ' ')
            ++rest;
        if (*rest) {
            char second[320];
            std::snprintf(second, sizeof second, "%.319s", rest);
            DrawText(surface, second, 0, 32 * s, (top + 23 + 19) * s, 14 * s, kOverlayText.r,
                     kOverlayText.g, kOverlayText.b, 1.0f);
        }
    }
    char upper[160];
    std::snprintf(upper, sizeof upper, "%.159s", hint ? hint : "");
    // Changes a to z and leaves other bytes alone, whatever the locale.
    for (char *p = upper; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    LookLetters(surface, upper, 32 * s, (top + height - 12) * s, 10 * s, 1.6f * s, kOverlayMuted,
                0.85f);
}

void OverlayComputeStateLayout(int w, int h, OverlayLayout *layout)
{
    const SettingsOverlayState &state = g_SettingsOverlay;
    float W0 = 600, H0 = 794;
    // The prompt takes precedence over the dialog, and the keyboard makes the dialog taller.
    if (state.prompt_active) {
        W0 = 460;
        H0 = 264;
    } else if (state.dialog_active) {
        H0 = state.keyboard_open ? 614 : 450;
    }
    // The tightest limit wins. A 1920 x 1080 window with the 600 x 794 panel gives 1.317, 3.008
    // and 1.279; 1.279 rounds down to 1.25, for a panel of 750 x 993 at 585, 43.
    float scale = std::min({float(h) / 820.0f, float(w) * 0.94f / W0, float(h) * 0.94f / H0});
    scale = std::clamp(scale, 0.5f, 2.5f);
    // Rounds down to eighths, so the panel does not outgrow the limit just found. 0.5 and 2.5 are
    // themselves eighths, so the result stays inside the clamp.
    scale = std::floor(scale * 8.0f) / 8.0f;
    layout->scale = scale;
    layout->width = int32_t(std::ceil(scale * W0));
    layout->height = int32_t(std::ceil(scale * H0));
    layout->x = (w - layout->width) / 2;
    layout->y = (h - layout->height) / 2;
}
