// Software rasteriser: triangles, rectangles and the pixel pipeline. Every
// pixel variant (texture depth, raw texels, blending, dithering, mask bits)
// comes from one template; the tables below hold one instance per state-bit
// combination, so the inner loops carry no per-pixel mode tests.
#include "platform/renderers/software/software_pixel.h"
#include "platform/lumo_video.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace
{

enum : unsigned {
    PIPE_TEX_MASK = 3, // 0 untextured, 1 4-bit, 2 8-bit, 3 15-bit
    PIPE_RAW = 1u << 2,
    PIPE_SEMI = 1u << 3,
    PIPE_DITHER = 1u << 4,
    PIPE_CHECK_MASK = 1u << 5,
    PIPE_SET_MASK = 1u << 6,
    PIPE_VARIANTS = 1u << 7,
};

// The 4x4 ordered dither offsets: the recursive Bayer matrix halved and
// centred, so a cell adds -4..3 to an 8-bit colour before it is cut to 5 bits.
constexpr int BayerCell(int y, int x)
{
    const int lo = 2 * ((y ^ x) & 1) + (y & 1);
    const int hi = 2 * (((y >> 1) ^ (x >> 1)) & 1) + ((y >> 1) & 1);
    return 4 * lo + hi;
}
constexpr std::array<std::array<int, 4>, 4> MakeDitherMatrix()
{
    std::array<std::array<int, 4>, 4> m{};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            m[y][x] = BayerCell(y, x) / 2 - 4;
    return m;
}
constexpr std::array<std::array<int, 4>, 4> kDitherMatrix = MakeDitherMatrix();
static_assert(kDitherMatrix[0][0] == -4 && kDitherMatrix[1][2] == 3 && kDitherMatrix[3][3] == -2);

/// What a primitive fixes for all its pixels.
struct PixelContext {
    uint32_t texture_page;
    uint32_t clut_x, clut_y;
    uint32_t semi_mode;
};

inline int Clamp31(int v)
{
    return v < 0 ? 0 : (v > 31 ? 31 : v);
}

inline uint16_t Blend(uint16_t dst, uint16_t src, uint32_t mode)
{
    int out = 0;
    for (int shift = 0; shift < 15; shift += 5) {
        const int b = (dst >> shift) & 31;
        const int f = (src >> shift) & 31;
        int c;
        switch (mode) {
        case 0:
            c = (b + f) >> 1;
            break;
        case 1:
            c = b + f;
            break;
        case 2:
            c = b - f;
            break;
        default:
            c = b + (f >> 2);
            break;
        }
        out |= Clamp31(c) << shift;
    }
    return static_cast<uint16_t>(out | (src & 0x8000));
}

// The one pixel write; with constant flags the template callers fold it.
inline int DestinationWrite(uint16_t *dst, uint16_t colour, bool semi, uint32_t mode, bool set_mask,
                            bool check_mask)
{
    if (check_mask && (*dst & 0x8000)) return 0;
    if (semi) colour = Blend(*dst, colour, mode);
    *dst =
        static_cast<uint16_t>((colour & 0x7FFF) | ((set_mask || (colour & 0x8000)) ? 0x8000 : 0));
    return 1;
}

inline uint16_t Vram(uint32_t x, uint32_t y)
{
    return g_SoftVram[(y & 511) * 1024 + (x & 1023)];
}

/// One pixel of a primitive at VRAM (x, y), already clipped.
template <unsigned Bits>
inline void ShadePixel(const PixelContext &ctx, int x, int y, int r, int g, int b, int u, int v)
{
    constexpr unsigned kTex = Bits & PIPE_TEX_MASK;
    constexpr bool kRaw = Bits & PIPE_RAW;
    constexpr bool kSemi = Bits & PIPE_SEMI;
    constexpr bool kDither = Bits & PIPE_DITHER;
    constexpr bool kCheck = Bits & PIPE_CHECK_MASK;
    constexpr bool kSet = Bits & PIPE_SET_MASK;

    int d = 0;
    if constexpr (kDither) d = kDitherMatrix[y & 3][x & 3];
    uint16_t *dst = &g_SoftVram[y * 1024 + x];

    if constexpr (kTex == 0) {
        const uint16_t colour = static_cast<uint16_t>(
            Clamp31((r + d) >> 3) | Clamp31((g + d) >> 3) << 5 | Clamp31((b + d) >> 3) << 10);
        DestinationWrite(dst, colour, kSemi, ctx.semi_mode, kSet, kCheck);
    } else {
        const uint32_t tp = ctx.texture_page;
        const uint32_t uu =
            (static_cast<uint32_t>(u) & g_SoftState.window_and_x & 0xFF) | g_SoftState.window_or_x;
        const uint32_t vv = ((static_cast<uint32_t>(v) & g_SoftState.window_and_y & 0xFF) |
                             g_SoftState.window_or_y) |
                            ((tp & 0x10) ? 256u : 0u);
        const uint32_t bx = (tp & 15) * 64;
        uint16_t texel;
        if constexpr (kTex == 1) {
            const uint16_t word = Vram(bx + (uu >> 2), vv);
            texel = Vram(ctx.clut_x + ((word >> (4 * (uu & 3))) & 15), ctx.clut_y);
        } else if constexpr (kTex == 2) {
            const uint16_t word = Vram(bx + (uu >> 1), vv);
            texel = Vram(ctx.clut_x + ((word >> (8 * (uu & 1))) & 255), ctx.clut_y);
        } else {
            texel = Vram(bx + uu, vv);
        }
        if (texel == 0) return;
        uint16_t colour = texel;
        if constexpr (!kRaw) {
            const int c[3] = {r, g, b};
            int out = 0;
            for (int i = 0; i < 3; i++) {
                const int t = (texel >> (5 * i)) & 31;
                int ch;
                if constexpr (kDither)
                    ch = Clamp31((std::min((t * c[i]) >> 4, 255) + d) >> 3);
                else
                    ch = Clamp31((t * c[i]) >> 7);
                out |= ch << (5 * i);
            }
            colour = static_cast<uint16_t>(out | (texel & 0x8000));
        }
        DestinationWrite(dst, colour, kSemi && (texel & 0x8000), ctx.semi_mode, kSet, kCheck);
    }
}

/// A triangle ready to fill: positions (V1/V2 ordered so the area is
/// positive), the clipped box and either gradients or line colours.
struct TriangleSetup {
    int64_t x[3], y[3];
    int64_t area;
    bool line;
    int32_t base[5]; // u, v, r, g, b of the leftmost vertex
    int32_t xmin, ybase;
    int32_t dx[5], dy[5];
    int32_t colour[3][3];
    int col0, col1, row0, row1;
};

// Edge value of the doubled sample (sx2, sy2) against edge P->Q; the sample
// is inside when the value is below 0, or 0 on a top or left edge.
inline bool EdgeInside(int64_t px, int64_t py, int64_t qx, int64_t qy, int64_t sx2, int64_t sy2,
                       int64_t *value)
{
    const int64_t e = (qy - py) * (sx2 - 2 * px) - (sy2 - 2 * py) * (qx - px);
    *value = e;
    if (e < 0) return true;
    if (e > 0) return false;
    return qy < py || (qy == py && px < qx);
}

inline int32_t Wrap32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

template <unsigned Bits> void FillTriangle(const TriangleSetup &t, const PixelContext &ctx)
{
    for (int y = t.row0; y <= t.row1; y++) {
        const int64_t sy2 = 2 * int64_t(y) + (t.line ? 1 : 0);
        for (int x = t.col0; x <= t.col1; x++) {
            const int64_t sx2 = 2 * int64_t(x) + (t.line ? 1 : 0);
            int64_t e0, e1, e2;
            if (!EdgeInside(t.x[1], t.y[1], t.x[2], t.y[2], sx2, sy2, &e0)) continue;
            if (!EdgeInside(t.x[2], t.y[2], t.x[0], t.y[0], sx2, sy2, &e1)) continue;
            if (!EdgeInside(t.x[0], t.y[0], t.x[1], t.y[1], sx2, sy2, &e2)) continue;
            int a[5];
            if (t.line) {
                // Exact barycentric colours: the weights sum to twice the area.
                for (int c = 0; c < 3; c++)
                    a[2 + c] = static_cast<int>(
                        (t.colour[0][c] * -e0 + t.colour[1][c] * -e1 + t.colour[2][c] * -e2) /
                        (2 * t.area));
                a[0] = a[1] = 0;
            } else {
                for (int c = 0; c < 5; c++) {
                    const int32_t fixed =
                        Wrap32(int64_t(t.base[c]) * 4096 + 2048 + int64_t(x - t.xmin) * t.dx[c] +
                               int64_t(y - t.ybase) * t.dy[c]);
                    a[c] = (fixed >> 12) & 0xFF;
                }
            }
            ShadePixel<Bits>(ctx, x, y, a[2], a[3], a[4], a[0], a[1]);
        }
    }
}

template <unsigned Bits>
void FillRectangle(int x0, int y0, int x1, int y1, int ox, int oy, const PixelContext &ctx, int r,
                   int g, int b, int u0, int v0)
{
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            ShadePixel<Bits>(ctx, x, y, r, g, b, u0 + (x - ox), v0 + (y - oy));
}

typedef void (*TriangleFn)(const TriangleSetup &, const PixelContext &);
typedef void (*RectangleFn)(int, int, int, int, int, int, const PixelContext &, int, int, int, int,
                            int);

template <size_t... I>
constexpr std::array<TriangleFn, sizeof...(I)> TriangleTable(std::index_sequence<I...>)
{
    return {FillTriangle<I>...};
}
template <size_t... I>
constexpr std::array<RectangleFn, sizeof...(I)> RectangleTable(std::index_sequence<I...>)
{
    return {FillRectangle<I>...};
}
constexpr auto kTriangleFns = TriangleTable(std::make_index_sequence<PIPE_VARIANTS>());
constexpr auto kRectangleFns = RectangleTable(std::make_index_sequence<PIPE_VARIANTS>());
static_assert(kTriangleFns.size() == PIPE_VARIANTS && kRectangleFns.size() == PIPE_VARIANTS);

unsigned PipelineIndex(bool textured, bool raw, bool semi, bool dither, uint32_t texture_page)
{
    unsigned bits = 0;
    if (textured) {
        const uint32_t depth = (texture_page >> 7) & 3;
        bits |= depth == 0 ? 1u : (depth == 1 ? 2u : 3u);
        if (raw) bits |= PIPE_RAW;
    }
    if (semi) bits |= PIPE_SEMI;
    if (dither) bits |= PIPE_DITHER;
    if (g_SoftState.check_mask) bits |= PIPE_CHECK_MASK;
    if (g_SoftState.set_mask) bits |= PIPE_SET_MASK;
    return bits;
}

bool DitherInForce(void)
{
    return g_SoftState.dither && Lumo_VideoGetDitheringMode() != 1;
}

PixelContext MakeContext(uint32_t texture_page, uint32_t clut)
{
    return {texture_page, (clut & 0x3F) * 16, (clut >> 6) & 0x1FF, (texture_page >> 5) & 3};
}

int ClampBox(int64_t v, int32_t lo, int32_t hi, int limit)
{
    const int64_t c = v < lo ? lo : std::min<int64_t>(v, hi);
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(c, 0), limit));
}

} // namespace

void RasterTriangle(RasterVertex *v0, RasterVertex *v1, RasterVertex *v2, bool textured, bool raw,
                    bool semi, bool gouraud, uint32_t texture_page, uint32_t extra)
{
    const bool line = ((extra >> 16) & 0xFF) != 0;
    int64_t area =
        int64_t(v2->y - v0->y) * (v1->x - v0->x) - int64_t(v2->x - v0->x) * (v1->y - v0->y);
    if (area == 0) return;

    TriangleSetup t{};
    const RasterVertex *q = (v0->x < v1->x) ? (v2->x < v0->x ? v2 : v0) : (v1->x < v2->x ? v1 : v2);
    t.base[0] = q->u;
    t.base[1] = q->v;
    t.base[2] = q->r;
    t.base[3] = q->g;
    t.base[4] = q->b;
    t.ybase = q->y;
    t.xmin = std::min({v0->x, v1->x, v2->x});
    if (area < 0) {
        std::swap(*v1, *v2);
        area = -area;
    }
    const RasterVertex *v[3] = {v0, v1, v2};
    for (int i = 0; i < 3; i++) {
        t.x[i] = v[i]->x;
        t.y[i] = v[i]->y;
        t.colour[i][0] = v[i]->r;
        t.colour[i][1] = v[i]->g;
        t.colour[i][2] = v[i]->b;
    }
    t.area = area;
    t.line = line;
    if (!line) {
        for (int c = 0; c < 5; c++) {
            auto attr = [c](const RasterVertex *p) {
                const int32_t a[5] = {p->u, p->v, p->r, p->g, p->b};
                return int64_t(a[c]);
            };
            const int64_t a0 = attr(v0), a1 = attr(v1), a2 = attr(v2);
            t.dx[c] = Wrap32(((t.y[2] - t.y[0]) * (a1 - a0) + (a0 - a2) * (t.y[1] - t.y[0])) *
                             4096 / area);
            t.dy[c] = Wrap32(((t.x[1] - t.x[0]) * (a2 - a0) + (a0 - a1) * (t.x[2] - t.x[0])) *
                             4096 / area);
        }
    }
    const SoftwareRasterizerState &s = g_SoftState;
    const int64_t minx = std::min({t.x[0], t.x[1], t.x[2]}),
                  maxx = std::max({t.x[0], t.x[1], t.x[2]});
    const int64_t miny = std::min({t.y[0], t.y[1], t.y[2]}),
                  maxy = std::max({t.y[0], t.y[1], t.y[2]});
    t.col0 = ClampBox(minx, s.area_x0, s.area_x1, 1023);
    t.col1 = ClampBox(maxx, s.area_x0, s.area_x1, 1023);
    t.row0 = ClampBox(miny, s.area_y0, s.area_y1, 511);
    t.row1 = ClampBox(maxy, s.area_y0, s.area_y1, 511);
    if (t.col0 > t.col1 || t.row0 > t.row1) return;

    const bool dither = DitherInForce() && (textured ? !raw : gouraud);
    const PixelContext ctx = MakeContext(texture_page, textured ? (extra & 0xFFFF) : 0);
    kTriangleFns[PipelineIndex(textured, raw, semi, dither, texture_page)](t, ctx);
}

void RasterRectangle(int32_t x, int32_t y, int32_t w, int32_t h, bool textured, bool raw, bool semi,
                     int r, int g, int b, int u0, int v0, uint32_t clut)
{
    if (w <= 0 || h <= 0) return;
    const SoftwareRasterizerState &s = g_SoftState;
    const int64_t x0 = std::max<int64_t>({int64_t(x), s.area_x0, 0});
    const int64_t y0 = std::max<int64_t>({int64_t(y), s.area_y0, 0});
    const int64_t x1 = std::min<int64_t>({int64_t(x) + w - 1, s.area_x1, 1023});
    const int64_t y1 = std::min<int64_t>({int64_t(y) + h - 1, s.area_y1, 511});
    if (x0 > x1 || y0 > y1) return;
    const PixelContext ctx = MakeContext(s.texture_page, clut);
    kRectangleFns[PipelineIndex(textured, raw, semi, false, s.texture_page)](
        int(x0), int(y0), int(x1), int(y1), x, y, ctx, r, g, b, u0, v0);
}

int NativeDestinationWrite(uint16_t *destination, uint16_t colour, bool semi, uint32_t mode,
                           bool set_mask, bool check_mask)
{
    return DestinationWrite(destination, colour, semi, mode, set_mask, check_mask);
}

void WritePixelSource(int32_t x, int32_t y, uint16_t colour, bool semi, uint32_t mode)
{
    const SoftwareRasterizerState &s = g_SoftState;
    if (x < s.area_x0 || x > s.area_x1 || y < s.area_y0 || y > s.area_y1) return;
    if (x < 0 || x > 1023 || y < 0 || y > 511) return;
    NativeDestinationWrite(&g_SoftVram[y * 1024 + x], colour, semi, mode, s.set_mask, s.check_mask);
}
