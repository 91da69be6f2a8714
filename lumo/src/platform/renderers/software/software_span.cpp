// Software rasteriser: the pixel pipeline.
//
// Every pixel variant (texture depth, raw texels, blend mode, dithering,
// shading) comes from one span template instantiated into a table indexed by
// the state bits, so the inner loop carries no per-pixel mode tests; the mask
// bits are lane masks. A span is drawn eight pixels at a time in 16-bit lanes: the texels
// are fetched one by one, everything else works on all lanes at once.
#include "platform/renderers/software/software_pixel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{

enum : unsigned {
    PIPE_TEX_MASK = 3, // 0 untextured, 1 4-bit, 2 8-bit, 3 15-bit
    PIPE_RAW = 1u << 2,
    PIPE_SEMI = 1u << 3,
    PIPE_MODE_SHIFT = 4, // 2 bits: the blend mode, when PIPE_SEMI
    PIPE_DITHER = 1u << 6,
    PIPE_SHADED = 1u << 7,
    PIPE_VARIANTS = 1u << 8,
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

constexpr int kLanes = 8;

/// The dither offsets of eight pixels in a row, by row and first column (mod 4).
struct DitherLanes {
    int16_t lane[4][4][kLanes];
};
constexpr DitherLanes MakeDitherLanes()
{
    DitherLanes d{};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            for (int i = 0; i < kLanes; i++)
                d.lane[y][x][i] = int16_t(BayerCell(y, (x + i) & 3) / 2 - 4);
    return d;
}
constexpr DitherLanes kDither = MakeDitherLanes();
static_assert(kDither.lane[0][0][0] == -4 && kDither.lane[1][0][2] == 3 &&
              kDither.lane[3][3][0] == -2 && kDither.lane[3][1][2] == -2);

typedef int16_t Lanes __attribute__((vector_size(16)));
typedef uint16_t ULanes __attribute__((vector_size(16)));
typedef uint32_t Quad __attribute__((vector_size(16)));

inline Lanes Splat(int v)
{
    const int16_t s = int16_t(v);
    return Lanes{s, s, s, s, s, s, s, s};
}
inline ULanes USplat(unsigned v)
{
    const uint16_t s = uint16_t(v);
    return ULanes{s, s, s, s, s, s, s, s};
}
inline Lanes Min(Lanes a, Lanes b)
{
    return a < b ? a : b;
}
inline Lanes Max(Lanes a, Lanes b)
{
    return a > b ? a : b;
}
inline Lanes Load(const int16_t *p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Quad LoadQuad(const uint32_t *p)
{
    Quad v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/// One attribute over a batch. Each 32-bit lane holds it times 16 (wrapping),
/// so that its 8-bit value (bits 12-19) sits at bits 16-23: the odd pixels'
/// lanes have it where the vector of 16-bit lanes wants it, the even pixels'
/// lanes move it down by 16.
struct AttributeLanes {
    Quad even, odd, step;

    void Start(const PixelState &ps, int i, uint32_t a)
    {
        even = (a << 4) + LoadQuad(ps.even[i]);
        odd = (a << 4) + LoadQuad(ps.odd[i]);
        step = LoadQuad(ps.step[i]);
    }
    /// This batch's values (only the low 8 bits of each lane count), stepping
    /// on to the next batch.
    Lanes Next()
    {
        const Quad field = (even >> 16) | (odd & 0xFFFF0000u);
        even += step;
        odd += step;
        return (Lanes)field;
    }
};

/// An 8-bit colour cut to 5 bits, dithered or not.
template <bool Dither> inline Lanes Cut(Lanes c, Lanes dither)
{
    if constexpr (Dither)
        return Min(Max((c + dither) >> 3, Splat(0)), Splat(31));
    else
        return c >> 3;
}
/// A 5-bit texel channel times an 8-bit colour (128 leaves it as it is), 5
/// bits out. Dithered, (t * c) >> 4 above 255 cuts to 31 anyway, so it needs
/// no clamp of its own, and ((m >> 4) + d) >> 3 is (m + 16 d) >> 7.
template <bool Dither> inline Lanes Modulate(Lanes t, Lanes c, Lanes dither)
{
    const Lanes m = t * c;
    if constexpr (Dither)
        return Min(Max((m + (dither << 4)) >> 7, Splat(0)), Splat(31));
    else
        return Min(m >> 7, Splat(31));
}

/// Source over destination; the result keeps the source's mask bit.
template <unsigned Mode> inline Lanes Blend(Lanes dst, Lanes src)
{
    const ULanes b = (ULanes)dst & USplat(0x7FFF), f = (ULanes)src & USplat(0x7FFF);
    ULanes out;
    if constexpr (Mode == 0) {
        // (b + f) / 2 per channel: the common bits plus half the differing ones.
        out = (b & f) + (((b ^ f) & USplat(0x7BDE)) >> 1);
    } else if constexpr (Mode == 1 || Mode == 3) {
        // b + f (or b + f / 4) per channel, saturating at 31: with each
        // channel's low-bit parity taken out, a carry into a channel can no
        // longer carry out of it, so the carries flag exactly the channels
        // that overflowed.
        const ULanes g = Mode == 1 ? f : (f >> 2) & USplat(0x1CE7);
        const ULanes sum = b + g;
        const ULanes carries = (sum - ((b ^ g) & USplat(0x0421))) & USplat(0x8420);
        out = ((sum - carries) | (carries - (carries >> 5))) & USplat(0x7FFF);
    } else {
        // b - f per channel, not below 0.
        out = USplat(0);
        for (int shift = 0; shift < 15; shift += 5) {
            const Lanes c = ((dst >> shift) & Splat(31)) - ((src >> shift) & Splat(31));
            out |= (ULanes)(Max(c, Splat(0)) << shift);
        }
    }
    return (Lanes)out | (src & Splat(-0x8000));
}

// 4- and 8-bit texels are read as the bytes of the VRAM words they sit in.
static_assert(std::endian::native == std::endian::little);

/// One texel: column is the VRAM byte column (4- and 8-bit) or word column
/// (15-bit) of its page's row v, shift where a 4-bit texel sits in its byte.
template <unsigned Tex>
[[gnu::always_inline]] inline int16_t Texel(const PixelState &ps, uint32_t column, uint32_t v,
                                            [[maybe_unused]] uint32_t shift)
{
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(g_SoftVram);
    if constexpr (Tex == 1) {
        // A 16-entry CLUT never crosses the VRAM's right edge.
        const uint32_t pair = bytes[v * 2 * SOFT_VRAM_WIDTH + column];
        return int16_t(ps.clut_row[ps.clut_x + ((pair >> shift) & 15)]);
    } else if constexpr (Tex == 2) {
        const uint32_t index = bytes[v * 2 * SOFT_VRAM_WIDTH + column];
        return int16_t(ps.clut_row[(ps.clut_x + index) & 1023]);
    } else {
        return int16_t(g_SoftVram[v * SOFT_VRAM_WIDTH + column]);
    }
}
/// The texels of all lanes at windowed coordinates (u, v), fetched one by one;
/// their columns and shifts are worked out on all lanes at once.
template <unsigned Tex, size_t... I>
[[gnu::always_inline]] inline Lanes Texels(const PixelState &ps, Lanes u, Lanes v,
                                           std::index_sequence<I...>)
{
    const Lanes page = Load(ps.page_column);
    Lanes column, shift = {};
    if constexpr (Tex == 1) {
        // A 4-bit page never crosses the VRAM's right edge.
        column = page + (u >> 1);
        shift = (u & Splat(1)) << 2;
    } else if constexpr (Tex == 2) {
        column = (page + u) & Splat(2047);
    } else {
        column = (page + u) & Splat(1023);
    }
    return Lanes{Texel<Tex>(ps, uint16_t(column[I]), uint16_t(v[I]), uint16_t(shift[I]))...};
}

/// Up to eight pixels from dst rightwards (n of them, already clipped): r, g,
/// b are 8-bit colours, u and v texture coordinates (their low 8 bits count),
/// dither the pixels' dither offsets.
template <unsigned Bits>
[[gnu::always_inline]] inline void
ShadeLanes(const PixelState &ps, uint16_t *dst, int n, Lanes r, Lanes g, Lanes b,
           [[maybe_unused]] Lanes u, [[maybe_unused]] Lanes v, [[maybe_unused]] Lanes dither)
{
    constexpr unsigned kTex = Bits & PIPE_TEX_MASK;
    constexpr bool kRaw = Bits & PIPE_RAW;
    constexpr bool kSemi = Bits & PIPE_SEMI;
    constexpr unsigned kMode = (Bits >> PIPE_MODE_SHIFT) & 3;
    constexpr bool kDither = Bits & PIPE_DITHER;

    Lanes colour, write = Splat(-1);
    if constexpr (kTex == 0) {
        colour =
            Cut<kDither>(r, dither) | Cut<kDither>(g, dither) << 5 | Cut<kDither>(b, dither) << 10;
    } else {
        // Lanes past n fetch texels too (VRAM always holds them) but write nothing.
        const Lanes t =
            Texels<kTex>(ps, (u & Load(ps.and_u)) | Load(ps.or_u),
                         (v & Load(ps.and_v)) | Load(ps.or_v), std::make_index_sequence<kLanes>());
        write = t != Splat(0); // texel 0 is transparent
        colour = t;
        if constexpr (!kRaw)
            colour = Modulate<kDither>(t & Splat(31), r, dither) |
                     Modulate<kDither>((t >> 5) & Splat(31), g, dither) << 5 |
                     Modulate<kDither>((t >> 10) & Splat(31), b, dither) << 10 |
                     (t & Splat(-0x8000));
    }

    // Lanes past n write back what they read, unchanged; only at the very
    // end of VRAM do they stay off it.
    int16_t *out = reinterpret_cast<int16_t *>(dst);
    const bool whole = dst + kLanes <= g_SoftVram + SOFT_VRAM_WIDTH * SOFT_VRAM_HEIGHT;
    int16_t part[kLanes] = {};
    if (!whole) std::copy(out, out + n, part);
    const Lanes old = Load(whole ? out : part);
    if (n < kLanes) write &= Lanes{0, 1, 2, 3, 4, 5, 6, 7} < Splat(n);
    if constexpr (kSemi) {
        const Lanes blended = Blend<kMode>(old, colour);
        if constexpr (kTex == 0) {
            colour = blended;
        } else {
            // Textured pixels blend only where the texel's bit 15 is set.
            const Lanes semi = colour >> 15;
            colour = (blended & semi) | (colour & ~semi);
        }
    }
    write &= ~(old >> 15 & Load(ps.check_mask)); // keep pixels with bit 15 when checking
    const Lanes result = ((colour | Load(ps.mask_or)) & write) | (old & ~write);
    std::memcpy(whole ? out : part, &result, sizeof result);
    if (!whole) std::copy(part, part + n, out);
}

template <unsigned Bits>
void FillSpan(const PixelState &ps, int x, int y, int n, const Attributes &a)
{
    constexpr bool kTextured = Bits & PIPE_TEX_MASK;
    constexpr bool kShaded = Bits & PIPE_SHADED;
    uint16_t *dst = &g_SoftVram[y * SOFT_VRAM_WIDTH + x];
    const int batch = ps.batch;
    AttributeLanes u, v, r, g, b;
    if constexpr (kTextured) u.Start(ps, 0, a.u), v.Start(ps, 1, a.v);
    if constexpr (kShaded) r.Start(ps, 2, a.r), g.Start(ps, 3, a.g), b.Start(ps, 4, a.b);
    const int16_t(*dither)[kLanes] = kDither.lane[y & 3];
    for (int done = 0; done < n; done += batch) {
        Lanes cr = Load(ps.r), cg = Load(ps.g), cb = Load(ps.b), cu = {}, cv = {};
        if constexpr (kShaded)
            cr = r.Next() & Splat(0xFF), cg = g.Next() & Splat(0xFF), cb = b.Next() & Splat(0xFF);
        if constexpr (kTextured) cu = u.Next(), cv = v.Next();
        ShadeLanes<Bits>(ps, dst + done, std::min(batch, n - done), cr, cg, cb, cu, cv,
                         Load(dither[(x + done) & 3]));
    }
}

template <size_t... I>
constexpr std::array<SpanFn, sizeof...(I)> SpanTable(std::index_sequence<I...>)
{
    return {FillSpan<CanonicalPipe(I)>...};
}
constexpr auto kSpanFns = SpanTable(std::make_index_sequence<PIPE_VARIANTS>());
static_assert(kSpanFns.size() == PIPE_VARIANTS);

// Whether VRAM columns [a, a + w), wrapping at the right edge, meet [x0, x1].
bool ColumnsMeet(int a, int w, int x0, int x1)
{
    const int last = a + w - 1;
    if (last < SOFT_VRAM_WIDTH) return a <= x1 && x0 <= last;
    return a <= x1 || x0 <= last - SOFT_VRAM_WIDTH;
}

// Whether a primitive of this texture depth may read its page or CLUT inside
// the box it draws in.
bool ReadsMeetBox(unsigned tex, uint32_t texture_page, uint32_t clut, int x0, int y0, int x1,
                  int y1)
{
    if (tex == 0) return false;
    const int page_x = int(texture_page & 15) * 64, page_y = (texture_page & 0x10) ? 256 : 0;
    const int page_w = tex == 1 ? 64 : (tex == 2 ? 128 : 256);
    if (page_y <= y1 && y0 <= page_y + 255 && ColumnsMeet(page_x, page_w, x0, x1)) return true;
    const int clut_y = int(clut >> 6) & 0x1FF;
    return tex != 3 && y0 <= clut_y && clut_y <= y1 &&
           ColumnsMeet(int(clut & 0x3F) * 16, tex == 1 ? 16 : 256, x0, x1);
}

} // namespace

SpanFn PreparePixels(const PixelMode &m, int x0, int y0, int x1, int y1, const Attributes &d,
                     PixelState *ps)
{
    const SoftwareRasterizerState &s = g_SoftState;
    const uint32_t tp = m.texture_page;
    unsigned bits = 0;
    if (m.textured) {
        const uint32_t depth = (tp >> 7) & 3;
        bits |= depth == 0 ? 1u : (depth == 1 ? 2u : 3u);
        if (m.raw) bits |= PIPE_RAW;
    }
    if (m.semi) bits |= PIPE_SEMI | ((tp >> 5) & 3) << PIPE_MODE_SHIFT;
    if (m.dither) bits |= PIPE_DITHER;
    if (m.shaded) bits |= PIPE_SHADED;
    bits = CanonicalPipe(bits);

    ps->clut_x = int(m.clut & 0x3F) * 16;
    ps->clut_row = g_SoftVram + ((m.clut >> 6) & 0x1FF) * SOFT_VRAM_WIDTH;
    const int16_t page_y = (tp & 0x10) ? 256 : 0;
    // The page's first VRAM column, in bytes for 4- and 8-bit texels.
    const int page_column = int(tp & 15) * 64 * ((bits & PIPE_TEX_MASK) == 3 ? 1 : 2);
    for (int i = 0; i < kLanes; i++) {
        ps->page_column[i] = int16_t(page_column);
        ps->and_u[i] = s.window_and_x, ps->or_u[i] = s.window_or_x;
        ps->and_v[i] = s.window_and_y, ps->or_v[i] = int16_t(s.window_or_y | page_y);
        ps->mask_or[i] = s.set_mask ? int16_t(-0x8000) : int16_t(0);
        ps->check_mask[i] = s.check_mask ? int16_t(-1) : int16_t(0);
        ps->r[i] = int16_t(m.r), ps->g[i] = int16_t(m.g), ps->b[i] = int16_t(m.b);
    }
    const bool ordered = ReadsMeetBox(bits & PIPE_TEX_MASK, tp, m.clut, x0, y0, x1, y1);
    ps->batch = ordered ? 1 : kLanes;
    const uint32_t steps[5] = {d.u, d.v, d.r, d.g, d.b};
    for (int i = 0; i < 5; i++)
        for (int k = 0; k < 4; k++) {
            ps->even[i][k] = (steps[i] << 4) * uint32_t(2 * k);
            ps->odd[i][k] = (steps[i] << 4) * uint32_t(2 * k + 1);
            ps->step[i][k] = (steps[i] << 4) * uint32_t(ps->batch);
        }
    return kSpanFns[bits];
}
