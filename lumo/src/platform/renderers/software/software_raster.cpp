// Software rasteriser: triangles and rectangles, down to the spans of pixels
// the pixel pipeline draws.
//
// Triangles are walked row by row: each edge's first or last covered column
// is stepped exactly from row to row, and a span's attributes start from
// their planes and step by their gradients, giving the same pixels and values
// as evaluating the edge functions and planes at every pixel of the box.
#include "platform/renderers/software/software_pixel.h"
#include "platform/lumo_video.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace
{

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
        q = rem = dq = drem = 0, den = 1;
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
        rem += drem;
        const int64_t over = rem >= den; // no branch: it goes either way
        q += dq + over;
        rem -= den & -over;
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

// The columns the edges' current row covers within the clipped box.
inline void RowBounds(const Edge edge[3], int64_t col0, int64_t col1, int64_t *first, int64_t *last)
{
    for (int i = 0; i < 3; i++) {
        if (edge[i].a > 0) col1 = std::min(col1, edge[i].q);
        if (edge[i].a < 0) col0 = std::max(col0, -edge[i].q);
    }
    *first = col0, *last = col1;
}

// A shaded line: exact barycentric colours, one pixel at a time (the
// weights sum to twice the area).
void FillLine(TriangleSetup &t, const PixelState &ps, SpanFn span)
{
    for (int y = t.row0; y <= t.row1; y++) {
        int64_t first, last;
        RowBounds(t.edge, t.col0, t.col1, &first, &last);
        int64_t e[3];
        for (int i = 0; i < 3; i++)
            e[i] = 2 * t.edge[i].a * first + t.edge[i].k;
        for (int x = int(first); x <= int(last); x++) {
            uint32_t c[3];
            for (int ch = 0; ch < 3; ch++)
                c[ch] = uint32_t(
                    (t.colour[0][ch] * -e[0] + t.colour[1][ch] * -e[1] + t.colour[2][ch] * -e[2]) /
                    t.area2);
            const Attributes a = {0, 0, c[0] << 12, c[1] << 12, c[2] << 12};
            span(ps, x, y, 1, a);
            for (int i = 0; i < 3; i++)
                e[i] += 2 * t.edge[i].a;
        }
        for (Edge &edge : t.edge)
            edge.Step();
    }
}

void FillTriangle(const TriangleSetup &t, const PixelState &ps, SpanFn span)
{
    Edge edge[3] = {t.edge[0], t.edge[1], t.edge[2]};
    const Attributes dx = t.dx, dy = t.dy;
    // The planes at column xmin of the current row; wrapping 32-bit
    // arithmetic gives their low bits exactly.
    const uint32_t oy = uint32_t(t.row0 - t.ybase);
    Attributes row = {t.base.u + oy * dy.u, t.base.v + oy * dy.v, t.base.r + oy * dy.r,
                      t.base.g + oy * dy.g, t.base.b + oy * dy.b};
    for (int y = t.row0; y <= t.row1; y++) {
        int64_t first, last;
        RowBounds(edge, t.col0, t.col1, &first, &last);
        if (first <= last) {
            const uint32_t ox = uint32_t(first - t.xmin);
            const Attributes a = {row.u + ox * dx.u, row.v + ox * dx.v, row.r + ox * dx.r,
                                  row.g + ox * dx.g, row.b + ox * dx.b};
            span(ps, int(first), y, int(last - first) + 1, a);
        }
        for (Edge &e : edge)
            e.Step();
        row.u += dy.u, row.v += dy.v, row.r += dy.r, row.g += dy.g, row.b += dy.b;
    }
}

bool DitherInForce(void)
{
    return g_SoftState.dither && Lumo_VideoGetDitheringMode() != 1;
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

    const bool one_colour = v0->r == v1->r && v0->r == v2->r && v0->g == v1->g && v0->g == v2->g &&
                            v0->b == v1->b && v0->b == v2->b;
    // A line's barycentric colour is its vertices' one colour exactly when
    // they share it (the weights sum to the divisor), so only a shaded line
    // takes the per-pixel path.
    t.line = line && !one_colour;
    t.area2 = 2 * area;
    for (int i = 0; i < 3; i++) {
        t.colour[i][0] = v[i]->r;
        t.colour[i][1] = v[i]->g;
        t.colour[i][2] = v[i]->b;
    }
    PixelMode mode = {textured,
                      raw,
                      semi,
                      DitherInForce() && (textured ? !raw : gouraud),
                      false,
                      texture_page,
                      textured ? (extra & 0xFFFF) : 0,
                      base.r,
                      base.g,
                      base.b};
    // Shaded lines take their colours per pixel through the attributes.
    mode.shaded = (!textured || !raw) && !one_colour;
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
    if (mode.shaded && !t.line) {
        Gradient(v0->r, v1->r, v2->r, x, y, area, &t.dx.r, &t.dy.r);
        Gradient(v0->g, v1->g, v2->g, x, y, area, &t.dx.g, &t.dy.g);
        Gradient(v0->b, v1->b, v2->b, x, y, area, &t.dx.b, &t.dy.b);
    }

    PixelState ps;
    const SpanFn span = PreparePixels(mode, t.col0, t.row0, t.col1, t.row1, t.dx, &ps);
    if (t.line)
        FillLine(t, ps, span);
    else
        FillTriangle(t, ps, span);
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
    const PixelMode mode = {textured, raw, semi, false, false, s.texture_page, clut, r, g, b};
    PixelState ps;
    // The texture runs on from where the clipped rectangle starts.
    const Attributes d = {4096, 0, 0, 0, 0};
    const SpanFn span = PreparePixels(mode, int(x0), int(y0), int(x1), int(y1), d, &ps);
    for (int64_t row = y0; row <= y1; row++) {
        const Attributes a = {uint32_t(u0 + (x0 - x)) << 12, uint32_t(v0 + (row - y)) << 12, 0, 0,
                              0};
        span(ps, int(x0), int(row), int(x1 - x0) + 1, a);
    }
}
