// HD pictures from files: WebP through libwebp, PNG and BMP through
// stb_image. Used by the HD sprite atlases and the title backdrop. Any
// thread; no state.
#pragma once

#include <cstdint>
#include <vector>

/// An RGBA picture, 8 bits per channel, rows top to bottom.
struct HdImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

/// Reads `path`: ".webp" (any case) as WebP, ".png" as PNG, anything else
/// as BMP. Files above 268435456 bytes, and pictures outside width 1..4096,
/// height 1..16384 or above 33554432 pixels, are refused before decoding
/// like unreadable ones. True with `out` filled, false (out untouched)
/// otherwise.
bool LoadHdImage(const char *path, HdImage *out);
