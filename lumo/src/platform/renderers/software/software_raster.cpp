// Software rasteriser: triangles, rectangles and the pixel pipeline.
//
// A primitive fixes everything but its pixels' positions, texture coordinates
// and colours, so that state (texture page, window, CLUT, blend mode, mask
// bits, dither) is resolved once into a PixelState, and every pixel variant
// (texture depth, raw texels, blend mode, dithering, check mask, shading) comes
// from one template instantiated into a table indexed by the state bits. The
// inner span loop then carries no per-pixel mode tests and no calls.
//
// Triangles are walked row by row: each edge's first or last covered column
// is stepped exactly from row to row, and the attributes step by their
// gradients from pixel to pixel, giving the same values as evaluating the
// edge functions and attribute planes at every pixel.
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
    PIPE_MODE_SHIFT = 4, // 2 bits: the blend mode, when PIPE_SEMI
    PIPE_DITHER = 1u << 6,
    PIPE_CHECK_MASK = 1u << 7,
    PIPE_SHADED = 1u << 8, // the colour varies over the primitive
    PIPE_VARIANTS = 1u << 9,
};

// Bits that cannot matter are cleared, so equivalent states share one instance.
constexpr unsigned CanonicalPipe(unsigned bits)
{
    if (!(bits & PIPE_TEX_MASK)) bits &= ~PIPE_RAW;
    if (!(bits & PIPE_SEMI)) bits &= ~(3u << PIPE_MODE_SHIFT);
    if (bits & PIPE_RAW) bits &= ~(PIPE_DITHER | PIPE_SHADED);
    return bits;
}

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

constexpr int Clamp31(int v)
{
    return v < 0 ? 0 : (v > 31 ? 31 : v);
}

// Dithered 8-bit to 5-bit per matrix cell: entry m is the cut of min(m, 255)
// plus the cell's offset. Indices go to 511 so a modulated channel, (texel *
// colour) >> 4 (at most 494), indexes it without a separate clamp.
constexpr int kDitherIn = 512;
typedef std::array<std::array<std::array<uint8_t, kDitherIn>, 4>, 4> DitherLut;
constexpr DitherLut MakeDitherLut()
{
    DitherLut lut{};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            for (int m = 0; m < kDitherIn; m++)
                lut[y][x][m] = uint8_t(Clamp31((std::min(m, 255) + kDitherMatrix[y][x]) >> 3));
    return lut;
}
constexpr DitherLut kDitherLut = MakeDitherLut();
static_assert(kDitherLut[0][0][102] == 12 && kDitherLut[1][2][494] == 31 &&
              kDitherLut[0][0][3] == 0);

/// What a primitive fixes for all its pixels.
struct PixelState {
    const uint16_t *texture;  // VRAM at the 4-bit page's x base (row 0)
    const uint16_t *clut_row; // the CLUT's VRAM row
    uint32_t texture_x, clut_x;
    uint32_t and_u, or_u, and_v, or_v; // texture window; or_v holds the page's y
    uint16_t mask_or;                  // 0x8000 when drawing sets the mask bit
    int r, g, b;                       // the colour when it does not vary
};

// 15-bit blending of source f over destination b, all channels at once; the
// result keeps the source's mask bit.
template <unsigned Mode> inline uint16_t Blend(uint32_t dst, uint32_t src)
{
    const uint32_t b = dst & 0x7FFF, f = src & 0x7FFF;
    uint32_t out;
    if constexpr (Mode == 0) {
        // (b + f) / 2 per channel: the common bits plus half the differing ones.
        out = (b & f) + (((b ^ f) & 0x7BDE) >> 1);
    } else if constexpr (Mode == 1 || Mode == 3) {
        // b + f (or b + f / 4) per channel, saturating at 31: with each
        // channel's low-bit parity taken out, a carry into a channel can no
        // longer carry out of it, so the carries flag exactly the channels
        // that overflowed.
        const uint32_t g = Mode == 1 ? f : (f >> 2) & 0x1CE7;
        const uint32_t sum = b + g;
        const uint32_t carries = (sum - ((b ^ g) & 0x0421)) & 0x8420;
        out = ((sum - carries) | (carries - (carries >> 5))) & 0x7FFF;
    } else {
        out = 0;
        for (int shift = 0; shift < 15; shift += 5) {
            const int c = int((b >> shift) & 31) - int((f >> shift) & 31);
            out |= uint32_t(c < 0 ? 0 : c) << shift;
        }
    }
    return static_cast<uint16_t>(out | (src & 0x8000));
}

/// One pixel of a primitive at dst, already clipped: r, g, b are 8-bit
/// colours, u and v texture coordinates (only their low 8 bits count), dither
/// the dither table of the pixel's matrix cell.
template <unsigned Bits>
inline void ShadePixel(const PixelState &ps, uint16_t *dst, [[maybe_unused]] const uint8_t *dither,
                       int r, int g, int b, [[maybe_unused]] uint32_t u,
                       [[maybe_unused]] uint32_t v)
{
    constexpr unsigned kTex = Bits & PIPE_TEX_MASK;
    constexpr bool kRaw = Bits & PIPE_RAW;
    constexpr bool kSemi = Bits & PIPE_SEMI;
    constexpr unsigned kMode = (Bits >> PIPE_MODE_SHIFT) & 3;
    constexpr bool kDither = Bits & PIPE_DITHER;
    constexpr bool kCheck = Bits & PIPE_CHECK_MASK;

    uint32_t colour;
    if constexpr (kTex == 0) {
        if constexpr (kDither)
            colour = dither[r] | dither[g] << 5 | dither[b] << 10;
        else
            colour = uint32_t(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10);
    } else {
        const uint32_t uu = (u & ps.and_u) | ps.or_u;
        const uint32_t row = ((v & ps.and_v) | ps.or_v) * SOFT_VRAM_WIDTH;
        uint32_t texel;
        if constexpr (kTex == 1) {
            // A 4-bit page and a 16-entry CLUT never cross the VRAM's right edge.
            const uint32_t word = ps.texture[row + (uu >> 2)];
            texel = ps.clut_row[ps.clut_x + ((word >> (4 * (uu & 3))) & 15)];
        } else if constexpr (kTex == 2) {
            const uint32_t word = g_SoftVram[row + ((ps.texture_x + (uu >> 1)) & 1023)];
            texel = ps.clut_row[(ps.clut_x + ((word >> (8 * (uu & 1))) & 255)) & 1023];
        } else {
            texel = g_SoftVram[row + ((ps.texture_x + uu) & 1023)];
        }
        if (texel == 0) return;
        colour = texel;
        if constexpr (!kRaw) {
            const int tr = int(texel & 31), tg = int((texel >> 5) & 31), tb = int(texel >> 10 & 31);
            if constexpr (kDither)
                colour = dither[(tr * r) >> 4] | dither[(tg * g) >> 4] << 5 |
                         dither[(tb * b) >> 4] << 10;
            else
                colour = uint32_t(std::min((tr * r) >> 7, 31) | std::min((tg * g) >> 7, 31) << 5 |
                                  std::min((tb * b) >> 7, 31) << 10);
            colour |= texel & 0x8000;
        }
    }
    if constexpr (kCheck)
        if (*dst & 0x8000) return;
    if constexpr (kSemi) {
        // Textured pixels blend only where the texel's bit 15 is set.
        if (kTex == 0 || (colour & 0x8000)) colour = Blend<kMode>(*dst, colour);
    }
    *dst = static_cast<uint16_t>(colour | ps.mask_or);
}

/// Texture coordinates and colours in 20.12 fixed point (only bits 12-19
/// count), at a pixel or as a step.
struct Attributes {
    uint32_t u, v, r, g, b;
};

/// Draws n pixels of one row from dst (VRAM column x) rightwards, the
/// attributes starting at a and stepping by d.
template <unsigned Bits>
inline void FillSpan(const PixelState &ps, uint16_t *dst, int x, int n, Attributes a,
                     const Attributes &d,
                     const std::array<std::array<uint8_t, kDitherIn>, 4> &dither)
{
    constexpr bool kTextured = Bits & PIPE_TEX_MASK;
    constexpr bool kShaded = Bits & PIPE_SHADED;
    for (uint16_t *end = dst + n; dst != end; dst++, x++) {
        int r = ps.r, g = ps.g, b = ps.b;
        if constexpr (kShaded) {
            r = int((a.r >> 12) & 0xFF), g = int((a.g >> 12) & 0xFF), b = int((a.b >> 12) & 0xFF);
            a.r += d.r, a.g += d.g, a.b += d.b;
        }
        ShadePixel<Bits>(ps, dst, dither[x & 3].data(), r, g, b, a.u >> 12, a.v >> 12);
        if constexpr (kTextured) a.u += d.u, a.v += d.v;
    }
}

/// One edge P->Q of a triangle with positive area. A sample is inside the
/// edge when (Q.y - P.y) * (2x + o - 2P.x) - (2y + o - 2P.y) * (Q.x - P.x) is
/// below 0, or 0 on a top or left edge (o is 1 for lines, which sample pixel
/// centres, else 0). With the row fixed that is a bound on x: the last column
/// for a downward edge, the first column for an upward one; a level edge lets
/// a row in or keeps it out whole.
struct Edge {
    int64_t a;      // Q.y - P.y
    int64_t k, dk;  // the edge value at x = 0 on the current row, and its step per row
    int64_t q, rem; // the bound's floor division: quotient and remainder
    int64_t den, dq, drem;

    void Set(int64_t px, int64_t py, int64_t qx, int64_t qy, int64_t o, int64_t y)
    {
        a = qy - py;
        const int64_t bx = qx - px;
        k = a * (o - 2 * px) - (2 * y + o - 2 * py) * bx;
        dk = -2 * bx;
        if (a == 0) return;
        // Downward (a > 0): inside while 2a*x + k < 0, so x <= floor((-k - 1) / 2a).
        // Upward (a < 0): inside while 2a*x + k <= 0, so x >= -floor(-k / -2a).
        den = 2 * (a > 0 ? a : -a);
        const int64_t num = a > 0 ? -k - 1 : -k;
        q = FloorDiv(num, den);
        rem = num - q * den;
        dq = FloorDiv(-dk, den);
        drem = -dk - dq * den;
    }
    static int64_t FloorDiv(int64_t n, int64_t d)
    {
        const int64_t q = n / d;
        return (n % d < 0) ? q - 1 : q;
    }
    void Step()
    {
        k += dk;
        q += dq;
        rem += drem;
        if (rem >= den) rem -= den, q++;
    }
};

/// A triangle ready to fill: its edges (opposite vertices 0, 1, 2), the
/// clipped box, and either the attribute planes or, for lines, the vertex
/// colours and the doubled area.
struct TriangleSetup {
    Edge edge[3];
    bool line;
    int64_t area2;
    int32_t colour[3][3];
    Attributes base; // at (xmin, ybase), rounding half included
    int32_t xmin, ybase;
    Attributes dx, dy;
    int col0, col1, row0, row1;
};

template <unsigned Bits> void FillTriangle(TriangleSetup &t, const PixelState &ps)
{
    for (int y = t.row0; y <= t.row1; y++) {
        int64_t first = t.col0, last = t.col1;
        for (const Edge &e : t.edge) {
            if (e.a > 0) last = std::min(last, e.q);
            if (e.a < 0) first = std::max(first, -e.q);
        }
        const auto &dither = kDitherLut[y & 3];
        uint16_t *row = &g_SoftVram[y * SOFT_VRAM_WIDTH];
        const int x0 = int(first);
        if constexpr ((Bits & PIPE_TEX_MASK) == 0) {
            if (t.line && first <= last) {
                // Exact barycentric colours: the weights sum to twice the area.
                int64_t e[3];
                for (int i = 0; i < 3; i++)
                    e[i] = 2 * t.edge[i].a * first + t.edge[i].k;
                for (int x = x0; x <= int(last); x++) {
                    int c[3];
                    for (int ch = 0; ch < 3; ch++)
                        c[ch] = int((t.colour[0][ch] * -e[0] + t.colour[1][ch] * -e[1] +
                                     t.colour[2][ch] * -e[2]) /
                                    t.area2);
                    ShadePixel<Bits>(ps, row + x, dither[x & 3].data(), c[0], c[1], c[2], 0, 0);
                    for (int i = 0; i < 3; i++)
                        e[i] += 2 * t.edge[i].a;
                }
                first = last + 1;
            }
        }
        if (first <= last) {
            // Wrapping 32-bit arithmetic gives the plane's low bits exactly.
            const uint32_t ox = uint32_t(x0 - t.xmin), oy = uint32_t(y - t.ybase);
            const Attributes a = {
                t.base.u + ox * t.dx.u + oy * t.dy.u, t.base.v + ox * t.dx.v + oy * t.dy.v,
                t.base.r + ox * t.dx.r + oy * t.dy.r, t.base.g + ox * t.dx.g + oy * t.dy.g,
                t.base.b + ox * t.dx.b + oy * t.dy.b};
            FillSpan<Bits>(ps, row + x0, x0, int(last - first) + 1, a, t.dx, dither);
        }
        for (Edge &e : t.edge)
            e.Step();
    }
}

/// A clipped rectangle and where its texture starts.
struct RectangleSetup {
    int x0, y0, x1, y1; // clipped, inclusive
    int u0, v0;         // texture coordinates at (x0, y0)
};

template <unsigned Bits> void FillRectangle(const RectangleSetup &rc, const PixelState &ps)
{
    const Attributes d = {4096, 0, 0, 0, 0};
    for (int y = rc.y0; y <= rc.y1; y++) {
        const Attributes a = {uint32_t(rc.u0) << 12, uint32_t(rc.v0 + (y - rc.y0)) << 12, 0, 0, 0};
        FillSpan<Bits>(ps, &g_SoftVram[y * SOFT_VRAM_WIDTH + rc.x0], rc.x0, rc.x1 - rc.x0 + 1, a, d,
                       kDitherLut[y & 3]);
    }
}

typedef void (*TriangleFn)(TriangleSetup &, const PixelState &);
typedef void (*RectangleFn)(const RectangleSetup &, const PixelState &);

template <size_t... I>
constexpr std::array<TriangleFn, sizeof...(I)> TriangleTable(std::index_sequence<I...>)
{
    return {FillTriangle<CanonicalPipe(I)>...};
}
template <size_t... I>
constexpr std::array<RectangleFn, sizeof...(I)> RectangleTable(std::index_sequence<I...>)
{
    return {FillRectangle<CanonicalPipe(I)>...};
}
constexpr auto kTriangleFns = TriangleTable(std::make_index_sequence<PIPE_VARIANTS>());
constexpr auto kRectangleFns = RectangleTable(std::make_index_sequence<PIPE_VARIANTS>());
static_assert(kTriangleFns.size() == PIPE_VARIANTS && kRectangleFns.size() == PIPE_VARIANTS);

unsigned PipelineIndex(bool textured, bool raw, bool semi, bool dither, bool shaded,
                       uint32_t texture_page)
{
    unsigned bits = 0;
    if (textured) {
        const uint32_t depth = (texture_page >> 7) & 3;
        bits |= depth == 0 ? 1u : (depth == 1 ? 2u : 3u);
        if (raw) bits |= PIPE_RAW;
    }
    if (semi) bits |= PIPE_SEMI | ((texture_page >> 5) & 3) << PIPE_MODE_SHIFT;
    if (dither) bits |= PIPE_DITHER;
    if (shaded) bits |= PIPE_SHADED;
    if (g_SoftState.check_mask) bits |= PIPE_CHECK_MASK;
    return CanonicalPipe(bits);
}

bool DitherInForce(void)
{
    return g_SoftState.dither && Lumo_VideoGetDitheringMode() != 1;
}

PixelState MakePixelState(uint32_t texture_page, uint32_t clut, int r, int g, int b)
{
    const SoftwareRasterizerState &s = g_SoftState;
    PixelState ps;
    ps.texture_x = (texture_page & 15) * 64;
    ps.texture = g_SoftVram + ps.texture_x;
    ps.clut_x = (clut & 0x3F) * 16;
    ps.clut_row = g_SoftVram + ((clut >> 6) & 0x1FF) * SOFT_VRAM_WIDTH;
    ps.and_u = s.window_and_x & 0xFFu;
    ps.or_u = s.window_or_x;
    ps.and_v = s.window_and_y & 0xFFu;
    ps.or_v = s.window_or_y | ((texture_page & 0x10) ? 256u : 0u);
    ps.mask_or = s.set_mask ? 0x8000 : 0;
    ps.r = r, ps.g = g, ps.b = b;
    return ps;
}

int ClampBox(int64_t v, int32_t lo, int32_t hi, int limit)
{
    const int64_t c = v < lo ? lo : std::min<int64_t>(v, hi);
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(c, 0), limit));
}

int32_t Wrap32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// The d(attribute)/dx and d(attribute)/dy of the plane through three vertices,
// 20.12 fixed point, truncated.
void Gradient(int64_t a0, int64_t a1, int64_t a2, const int64_t x[3], const int64_t y[3],
              int64_t area, uint32_t *dx, uint32_t *dy)
{
    *dx = uint32_t(Wrap32(((y[2] - y[0]) * (a1 - a0) + (a0 - a2) * (y[1] - y[0])) * 4096 / area));
    *dy = uint32_t(Wrap32(((x[1] - x[0]) * (a2 - a0) + (a0 - a1) * (x[2] - x[0])) * 4096 / area));
}

} // namespace

void RasterTriangle(RasterVertex *v0, RasterVertex *v1, RasterVertex *v2, bool textured, bool raw,
                    bool semi, bool gouraud, uint32_t texture_page, uint32_t extra)
{
    const bool line = ((extra >> 16) & 0xFF) != 0;
    int64_t area =
        int64_t(v2->y - v0->y) * (v1->x - v0->x) - int64_t(v2->x - v0->x) * (v1->y - v0->y);
    if (area == 0) return;

    // The planes start from the leftmost vertex (the first of equals as found).
    const RasterVertex *q = (v0->x < v1->x) ? (v2->x < v0->x ? v2 : v0) : (v1->x < v2->x ? v1 : v2);
    const RasterVertex base = *q;
    if (area < 0) {
        std::swap(*v1, *v2);
        area = -area;
    }
    const RasterVertex *v[3] = {v0, v1, v2};
    int64_t x[3], y[3];
    for (int i = 0; i < 3; i++)
        x[i] = v[i]->x, y[i] = v[i]->y;

    const SoftwareRasterizerState &s = g_SoftState;
    TriangleSetup t;
    t.col0 = ClampBox(std::min({x[0], x[1], x[2]}), s.area_x0, s.area_x1, 1023);
    t.col1 = ClampBox(std::max({x[0], x[1], x[2]}), s.area_x0, s.area_x1, 1023);
    t.row0 = ClampBox(std::min({y[0], y[1], y[2]}), s.area_y0, s.area_y1, 511);
    t.row1 = ClampBox(std::max({y[0], y[1], y[2]}), s.area_y0, s.area_y1, 511);
    const int64_t o = line ? 1 : 0;
    for (int i = 0; i < 3; i++) {
        const int p = (i + 1) % 3, n = (i + 2) % 3;
        // A level edge admits the rows on its inner side only: from its own
        // row down when it runs rightwards (a top edge), else above it.
        if (y[p] == y[n]) {
            if (x[n] > x[p])
                t.row0 = std::max<int64_t>(t.row0, y[p]);
            else
                t.row1 = std::min<int64_t>(t.row1, y[p] - 1);
        }
    }
    if (t.col0 > t.col1 || t.row0 > t.row1) return;
    for (int i = 0; i < 3; i++) {
        const int p = (i + 1) % 3, n = (i + 2) % 3;
        t.edge[i].Set(x[p], y[p], x[n], y[n], o, t.row0);
    }

    t.line = line;
    t.area2 = 2 * area;
    for (int i = 0; i < 3; i++) {
        t.colour[i][0] = v[i]->r;
        t.colour[i][1] = v[i]->g;
        t.colour[i][2] = v[i]->b;
    }
    const bool modulated = textured && !raw;
    const bool shaded = (!textured || modulated) && !line &&
                        (v0->r != v1->r || v0->r != v2->r || v0->g != v1->g || v0->g != v2->g ||
                         v0->b != v1->b || v0->b != v2->b);
    t.xmin = base.x;
    t.ybase = base.y;
    auto fixed = [](int32_t value) { return uint32_t(value) * 4096u + 2048u; };
    t.base = {fixed(base.u), fixed(base.v), fixed(base.r), fixed(base.g), fixed(base.b)};
    t.dx = {0, 0, 0, 0, 0};
    t.dy = {0, 0, 0, 0, 0};
    if (textured) {
        Gradient(v0->u, v1->u, v2->u, x, y, area, &t.dx.u, &t.dy.u);
        Gradient(v0->v, v1->v, v2->v, x, y, area, &t.dx.v, &t.dy.v);
    }
    if (shaded) {
        Gradient(v0->r, v1->r, v2->r, x, y, area, &t.dx.r, &t.dy.r);
        Gradient(v0->g, v1->g, v2->g, x, y, area, &t.dx.g, &t.dy.g);
        Gradient(v0->b, v1->b, v2->b, x, y, area, &t.dx.b, &t.dy.b);
    }

    const bool dither = DitherInForce() && (textured ? !raw : gouraud);
    const PixelState ps =
        MakePixelState(texture_page, textured ? (extra & 0xFFFF) : 0, base.r, base.g, base.b);
    kTriangleFns[PipelineIndex(textured, raw, semi, dither, shaded, texture_page)](t, ps);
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
    const RectangleSetup rc = {int(x0), int(y0),          int(x1),
                               int(y1), u0 + int(x0 - x), v0 + int(y0 - y)};
    const PixelState ps = MakePixelState(s.texture_page, clut, r, g, b);
    kRectangleFns[PipelineIndex(textured, raw, semi, false, false, s.texture_page)](rc, ps);
}
