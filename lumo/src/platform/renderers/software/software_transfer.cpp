// Software rasteriser: VRAM fills, uploads, read-backs and copies. None of
// them wraps at the VRAM edges, and none uses the drawing area or offset.
#include "platform/renderers/software/software.h"

#include <algorithm>
#include <cstring>

// Fills, writes, reads back and copies rectangles of the 16-bit pixels in g_SoftVram; callers'
// pixel buffers are packed, rect->w pixels to a row. The fill trims its rectangle to VRAM, the
// upload and the read-back test pixel by pixel unless this check lets them copy whole rows, and
// the copy clamps its corners. Only the fill looks at the mask settings. The RGBA read-back does
// no bounds check, so its caller must pass a rectangle inside VRAM.
static bool InsideVram(const Rect *r)
{
    return r->x >= 0 && r->y >= 0 && r->x + r->w <= SOFT_VRAM_WIDTH &&
           r->y + r->h <= SOFT_VRAM_HEIGHT;
}

void Software_ClearImage(const Rect *rect, uint8_t red, uint8_t green, uint8_t blue)
{
    const int y0 = std::max<int>(rect->y, 0);
    const int y1 = std::min(std::max(rect->y + rect->h, 0), SOFT_VRAM_HEIGHT);
    const int x0 = std::max<int>(rect->x, 0);
    // The far edge is raised to 0 as well, so a rectangle wholly left of VRAM comes out empty: x =
    // -10, w = 4 gives x0 = 0 and x1 = 0.
    const int x1 = std::min(std::max(rect->x + rect->w, 0), SOFT_VRAM_WIDTH);
    if (y0 >= y1 || x0 >= x1) return;
    // Red takes the low five bits: 255, 128, 0 gives 31 | 16 << 5 = 0x021F.
    uint16_t value = static_cast<uint16_t>((red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10);
    if (g_SoftState.set_mask) value |= 0x8000;
    for (int y = y0; y < y1; y++) {
        uint16_t *row = &g_SoftVram[y * SOFT_VRAM_WIDTH];
        if (!g_SoftState.check_mask) {
            std::fill(row + x0, row + x1, value);
            continue;
        }
        for (int x = x0; x < x1; x++)
            if (!(row[x] & 0x8000)) row[x] = value;
    }
}

void Software_LoadImage(const Rect *rect, const uint16_t *pixels)
{
    // A negative width would pass InsideVram and become a huge memcpy size.
    if (rect->w <= 0 || rect->h <= 0) return;
    if (InsideVram(rect)) {
        for (int i = 0; i < rect->h; i++)
            std::memcpy(&g_SoftVram[(rect->y + i) * SOFT_VRAM_WIDTH + rect->x],
                        pixels + i * rect->w, rect->w * sizeof(uint16_t));
        return;
    }
    for (int i = 0; i < rect->h; i++) {
        const int y = rect->y + i;
        if (y < 0 || y >= SOFT_VRAM_HEIGHT) continue;
        // The source index counts clipped pixels too, so the visible ones keep their places.
        for (int j = 0; j < rect->w; j++) {
            const int x = rect->x + j;
            if (x >= 0 && x < SOFT_VRAM_WIDTH)
                g_SoftVram[y * SOFT_VRAM_WIDTH + x] = pixels[i * rect->w + j];
        }
    }
}

void Software_StoreImage(const Rect *rect, uint16_t *pixels)
{
    if (rect->w <= 0 || rect->h <= 0) return;
    if (InsideVram(rect)) {
        for (int i = 0; i < rect->h; i++)
            std::memcpy(pixels + i * rect->w,
                        &g_SoftVram[(rect->y + i) * SOFT_VRAM_WIDTH + rect->x],
                        rect->w * sizeof(uint16_t));
        return;
    }
    for (int i = 0; i < rect->h; i++) {
        const int y = rect->y + i;
        for (int j = 0; j < rect->w; j++) {
            const int x = rect->x + j;
            const bool inside = x >= 0 && x < SOFT_VRAM_WIDTH && y >= 0 && y < SOFT_VRAM_HEIGHT;
            // Pixels outside VRAM are stored as 0, so the whole buffer gets written.
            pixels[i * rect->w + j] = inside ? g_SoftVram[y * SOFT_VRAM_WIDTH + x] : 0;
        }
    }
}

void Software_MoveImage(const Rect *rect, int32_t dst_x, int32_t dst_y)
{
    const int sx = std::clamp<int>(rect->x, 0, SOFT_VRAM_WIDTH - 1);
    const int sy = std::clamp<int>(rect->y, 0, SOFT_VRAM_HEIGHT - 1);
    const int dx = std::clamp<int>(dst_x, 0, SOFT_VRAM_WIDTH - 1);
    const int dy = std::clamp<int>(dst_y, 0, SOFT_VRAM_HEIGHT - 1);
    // The width is cut to the room right of both clamped corners, so neither side runs into the
    // next row.
    const int w =
        rect->w < 0 ? 0 : std::min({SOFT_VRAM_WIDTH - sx, SOFT_VRAM_WIDTH - dx, int(rect->w)});
    const int h =
        rect->h < 0 ? 0 : std::min({SOFT_VRAM_HEIGHT - sy, SOFT_VRAM_HEIGHT - dy, int(rect->h)});
    if (w <= 0 || h <= 0) return;
    //! Top row first, even when the destination overlaps below the source:
    //! rows already written are read again, as the console does.
    for (int i = 0; i < h; i++)
        std::memmove(&g_SoftVram[(dy + i) * SOFT_VRAM_WIDTH + dx],
                     &g_SoftVram[(sy + i) * SOFT_VRAM_WIDTH + sx], w * sizeof(uint16_t));
}

int SoftwareRasterizer_DownloadRgba(int x, int y, int w, int h, unsigned char *out)
{
    for (int i = 0; i < h; i++) {
        for (int j = 0; j < w; j++) {
            const uint16_t p = g_SoftVram[(y + i) * SOFT_VRAM_WIDTH + x + j];
            unsigned char *rgba = out + (size_t(i) * w + j) * 4;
            // Widens 5 bits to 8, rounding to nearest: 31 gives 255, 16 gives (4080 + 15) / 31 =
            // 132.
            for (int c = 0; c < 3; c++)
                rgba[c] = static_cast<unsigned char>((((p >> (5 * c)) & 31) * 255 + 15) / 31);
            rgba[3] = (p & 0x8000) ? 255 : 0;
        }
    }
    return 1;
}
