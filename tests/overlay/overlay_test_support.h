// Helpers of the overlay tests: a surface of their own and ink measures.
#pragma once

#include "host/overlay_font.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace overlaytest
{

/// A w x h surface (spare row included) filled with `fill`, installed as the
/// program's overlay surface for its lifetime.
struct Surface {
    std::vector<uint32_t> pixels;
    OverlaySurface surface;
    Surface(int w, int h, uint32_t fill = 0) : pixels(size_t(w) * size_t(h), fill)
    {
        surface = {pixels.data(), w, h};
        previous = g_OverlaySurface;
        g_OverlaySurface = surface;
    }
    ~Surface() { g_OverlaySurface = previous; }
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;
    uint8_t byte(int x, int y, int channel) const
    {
        return reinterpret_cast<const uint8_t *>(&pixels[size_t(y) * surface.width + x])[channel];
    }
    OverlaySurface *get() { return &surface; }
    OverlaySurface previous;
};

/// The bounding box of pixels that differ from `fill`: x0, y0, x1, y1
/// (exclusive); all -1 when nothing differs.
struct Box {
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
};
inline Box Ink(const Surface &s, uint32_t fill = 0)
{
    Box b;
    for (int y = 0; y < s.surface.height; ++y)
        for (int x = 0; x < s.surface.width; ++x) {
            if (s.pixels[size_t(y) * s.surface.width + x] == fill) continue;
            if (b.x0 < 0 || x < b.x0) b.x0 = x;
            if (b.y0 < 0 || y < b.y0) b.y0 = y;
            if (x + 1 > b.x1) b.x1 = x + 1;
            if (y + 1 > b.y1) b.y1 = y + 1;
        }
    return b;
}

} // namespace overlaytest
