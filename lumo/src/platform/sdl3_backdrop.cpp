// The RGB24 backdrop: an HD picture behind the console's 24-bit title
// display. Where the display still shows the reference strip the picture
// stays HD; every native pixel that differs (a menu, a fade) is painted over
// it as a block of the composite's scale.
#include "platform/hd_image.h"
#include "platform/lumo_sprite_atlas.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_backdrop.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace
{

// Keeps one HD picture with the native strip it stands for, and composes the two into an RGBA
// image for the title display. Lumo_VideoSetRgb24Backdrop checks and loads both into s_bd;
// BuildTitleDisplay then scales the picture into base, copies that to result and paints the native
// pixels that differ from the reference on top. Base is rebuilt when the composite's size changes,
// result when the display's hash does. Both functions work on the shared s_bd without a lock.
struct Backdrop {
    bool loaded;
    HdImage image;
    std::vector<uint8_t> reference; // width x total rows x 3, zero outside the strip
    int width, total_rows;
    std::string path;
    TitleComposite base, result;
    bool hashed;
    uint64_t hash;
    uint32_t generation;
};
Backdrop s_bd;

void Forget(void)
{
    // The generation counter is left alone, so numbers already given out do not come back with the
    // next picture.
    s_bd.loaded = false;
    s_bd.image = HdImage();
    s_bd.reference.clear();
    s_bd.reference.shrink_to_fit();
    s_bd.path.clear();
    s_bd.base = TitleComposite();
    s_bd.result = TitleComposite();
    s_bd.hashed = false;
}

// The part [x0, x0 + sw) of the image scaled linearly into `out`.
void ScaleInto(const HdImage &image, double x0, double sw, TitleComposite *out)
{
    const double sx = sw / out->width, sy = double(image.height) / out->height;
    for (int y = 0; y < out->height; ++y) {
        // Samples at pixel centres: with sy = 1.125, row 0 reads at 0.5 * 1.125 - 0.5 = 0.0625,
        // mostly source row 0 with a little of row 1. The clamp repeats the edge pixels.
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(image.height - 1));
        const int y0 = int(fy), y1 = std::min(y0 + 1, image.height - 1);
        const double ty = fy - y0;
        for (int x = 0; x < out->width; ++x) {
            const double fx = std::clamp(x0 + (x + 0.5) * sx - 0.5, 0.0, double(image.width - 1));
            const int xa = int(fx), xb = std::min(xa + 1, image.width - 1);
            const double tx = fx - xa;
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) {
                    return double(image.rgba[(size_t(py) * image.width + size_t(px)) * 4 + c]);
                };
                const double top = at(xa, y0) * (1 - tx) + at(xb, y0) * tx;
                const double bottom = at(xa, y1) * (1 - tx) + at(xb, y1) * tx;
                out->rgba[(size_t(y) * out->width + size_t(x)) * 4 + c] =
                    uint8_t(top * (1 - ty) + bottom * ty + 0.5);
            }
        }
    }
}

uint64_t Fnv1a(const unsigned char *bytes, size_t size)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

} // namespace

int Lumo_VideoSetRgb24Backdrop(const char *path, const unsigned char *reference, int width,
                               int rows, int top, int bottom)
{
    if (path && reference) {
        // The limits are subtracted from 512 rather than the arguments summed, so large values
        // cannot overflow. A refusal here leaves the current backdrop in place.
        if (rows < 1 || rows > 512 || width < 1 || width > 1024 || top < 0 || bottom < 0 ||
            top > 512 - rows || bottom > 512 - rows - top || std::strlen(path) > 4095)
            return -1;
        const int total = rows + top + bottom;
        const size_t strip = size_t(width) * rows * 3;
        // Width and total are compared first, which keeps the memcmp inside the stored reference.
        // A match keeps the composite already built.
        if (s_bd.loaded && s_bd.path == path && s_bd.width == width && s_bd.total_rows == total &&
            std::memcmp(&s_bd.reference[size_t(width) * top * 3], reference, strip) == 0)
            return 1;
    }
    Forget();
    // Comes after Forget, so a null argument removes the backdrop, and a failed load does not
    // bring the old one back.
    if (!path || !reference || g_Platform.software_mode) return 0;
    HdImage image;
    if (!LoadHdImage(path, &image)) return 0;
    if (image.width > 4096 || image.height > 4096) return -1;
    try {
        // The zero rows around the strip let the picture show wherever the display is black there.
        s_bd.reference.assign(size_t(width) * (rows + top + bottom) * 3, 0);
    } catch (const std::bad_alloc &) {
        Forget();
        return -1;
    }
    std::memcpy(&s_bd.reference[size_t(width) * top * 3], reference, size_t(width) * rows * 3);
    s_bd.image = std::move(image);
    s_bd.width = width;
    s_bd.total_rows = rows + top + bottom;
    s_bd.path = path;
    s_bd.loaded = true;
    return 1;
}

bool Backdrop_Loaded(void)
{
    return s_bd.loaded;
}

// The returned composite belongs to s_bd and is overwritten by later calls; null means there is no
// backdrop for this display. The pixels must be packed RGB24 of the display's size.
const TitleComposite *BuildTitleDisplay(const unsigned char *pixels)
{
    const int w = g_Display.width, h = g_Display.height;
    if (!Lumo_GpuGetSpriteAtlasesEnabled() || !s_bd.loaded || w != s_bd.width ||
        h != s_bd.total_rows || h < 1)
        return nullptr;
    // Whole multiples only, so each native pixel becomes an e x e block: a 1080-row picture over
    // 240 rows gives 4.
    const int e = std::clamp(s_bd.image.height / h, 1, 4);
    // Widescreen rounds the 16:9 width up: 960 rows give 15368 / 9 = 1707 columns.
    const int cw = g_Video.widescreen ? (h * e * 16 + 8) / 9 : w * e, ch = h * e;
    if (s_bd.base.width != cw || s_bd.base.height != ch) {
        for (TitleComposite *c : {&s_bd.base, &s_bd.result}) {
            c->width = cw, c->height = ch;
            c->rgba.assign(size_t(cw) * ch * 4, 0);
        }
        // Otherwise the centred 4:3 part is used: 1440 columns of a 1920x1080 picture, starting at
        // 240.
        const double sw = g_Video.widescreen
                              ? double(s_bd.image.width)
                              : std::min(double(s_bd.image.width), s_bd.image.height * 4.0 / 3.0);
        ScaleInto(s_bd.image, (s_bd.image.width - sw) / 2.0, sw, &s_bd.base);
        // The same display pixels must be composed again at the new size.
        s_bd.hashed = false;
    }
    const uint64_t hash = Fnv1a(pixels, size_t(w) * h * 3);
    if (s_bd.hashed && hash == s_bd.hash) return &s_bd.result;
    // Starts from the clean picture, since blocks painted last time may match the reference now.
    s_bd.result.rgba = s_bd.base.rgba;
    // Centres the native columns: 320 at scale 4 in 1707 start at 213. It goes negative when they
    // are wider than the composite, and the test on x drops the overhang.
    const int left = (cw - e * w) / 2;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const size_t at = (size_t(row) * w + size_t(col)) * 3;
            if (std::memcmp(pixels + at, &s_bd.reference[at], 3) == 0) continue;
            for (int dy = 0; dy < e; ++dy)
                for (int dx = 0; dx < e; ++dx) {
                    const int x = left + col * e + dx, y = row * e + dy;
                    if (x < 0 || x >= cw) continue;
                    uint8_t *p = &s_bd.result.rgba[(size_t(y) * cw + size_t(x)) * 4];
                    std::memcpy(p, pixels + at, 3);
                    p[3] = 255;
                }
        }
    s_bd.hash = hash;
    s_bd.hashed = true;
    // Rises only when result is rebuilt, so an unchanged number means unchanged pixels.
    s_bd.result.generation = ++s_bd.generation;
    return &s_bd.result;
}
