// Software rasteriser: decoding one GP0 primitive (polygon, line, polyline or
// rectangle) from the packet queue and handing it to the rasteriser.
#include "platform/renderers/software/software_pixel.h"
#include "lumo/lumo_log.h"

#include <cstdint>
#include <cstdlib>

namespace
{

// Turns one GP0 packet into vertices or a rectangle and has it drawn before returning. The command
// byte at the top of the first word picks the shape and fixes how many words belong to it. Each
// decoder checks that count before reading further, adds the drawing offset to positions and
// leaves clipping to the rasteriser. The result is the number of words taken, which is the whole
// count when a packet is cut short.
enum : uint64_t { POLYLINE_TERMINATOR = 0x55555555u };

inline uint32_t Word(const uint64_t *words, int i)
{
    return static_cast<uint32_t>(words[i]);
}

inline int32_t SignExtend11(uint32_t v)
{
    v &= 0x7FF;
    return (v & 0x400) ? int32_t(v) - 0x800 : int32_t(v);
}

void SetPosition(RasterVertex *v, uint32_t word)
{
    // x sits in the low half of the word and y in the high half. The offset is added after sign
    // extension, so the sum may leave the 11-bit range.
    v->x = g_SoftState.offset_x + SignExtend11(word);
    v->y = g_SoftState.offset_y + SignExtend11(word >> 16);
}

void SetColour(RasterVertex *v, uint32_t word)
{
    v->r = word & 0xFF;
    v->g = (word >> 8) & 0xFF;
    v->b = (word >> 16) & 0xFF;
}

int PushPolygon(const uint64_t *words, int count, uint32_t cmd)
{
    const bool textured = cmd & 0x04, gouraud = cmd & 0x10;
    const int n = (cmd & 0x08) ? 4 : 3;
    // The first colour shares the command word, so only later vertices add one. A shaded textured
    // quad (0x3C) needs 1 + 4 * 2 + 3 = 12 words, a flat triangle (0x20) 4.
    const int needed = 1 + n * (1 + textured) + (n - 1) * gouraud;
    if (count < needed) return count;

    RasterVertex v[4] = {};
    uint32_t clut = 0, page = g_SoftState.texture_page;
    int i = 1;
    for (int k = 0; k < n; k++) {
        SetColour(&v[k], (gouraud && k > 0) ? Word(words, i++) : Word(words, 0));
        SetPosition(&v[k], Word(words, i++));
        if (textured) {
            const uint32_t tex = Word(words, i++);
            v[k].u = tex & 0xFF;
            v[k].v = (tex >> 8) & 0xFF;
            // The upper half of the texture word means CLUT at the first vertex and texture page
            // at the second; later ones are ignored. The page serves this polygon alone and is not
            // written to the state.
            if (k == 0) clut = tex >> 16;
            if (k == 1) page = tex >> 16;
        }
    }
    const bool raw = (cmd & 5) == 5, semi = cmd & 0x02;
    // Works on copies because RasterTriangle may swap its last two vertices, and the second half
    // of a quad needs them unchanged.
    RasterVertex a = v[0], b = v[1], c = v[2];
    RasterTriangle(&a, &b, &c, textured, raw, semi, gouraud, page, clut);
    if (n == 4) {
        a = v[1], b = v[3], c = v[2];
        RasterTriangle(&a, &b, &c, textured, raw, semi, gouraud, page, clut);
    }
    return needed;
}

int Sign(int32_t v)
{
    return (v > 0) - (v < 0);
}

// One segment as two line-mode triangles, one pixel thick.
//! The quad runs from P to one step past Q, so a leftward or upward segment
//! starts one pixel short of P and ends one past Q; the GPU renderer draws
//! the same quad, and both must agree.
void DrawSegment(const RasterVertex &p, const RasterVertex &q, bool semi)
{
    const uint32_t page = g_SoftState.texture_page;
    // A segment without length has no direction, and the quad built below would have no area, so
    // its single pixel is drawn as a rectangle.
    if (p.x == q.x && p.y == q.y) {
        RasterRectangle(p.x, p.y, 1, 1, false, false, semi, p.r, p.g, p.b, 0, 0, 0);
        return;
    }
    const int32_t dx = q.x - p.x, dy = q.y - p.y;
    int sx, sy, tx, ty;
    // The s step lengthens the segment along its longer axis and the t step gives the thickness
    // across it; ties count as horizontal. From (0,0) to (3,1) the corners are (0,0), (4,1), (4,2)
    // and (0,1).
    if (std::abs(dx) < std::abs(dy)) {
        sx = 0, sy = Sign(dy), tx = 1, ty = 0;
    } else {
        sx = Sign(dx), sy = 0, tx = 0, ty = 1;
    }
    RasterVertex qs = q, qst = q, pt = p;
    qs.x += sx, qs.y += sy;
    qst.x += sx + tx, qst.y += sy + ty;
    pt.x += tx, pt.y += ty;
    // Any nonzero value in bits 16-23 makes RasterTriangle sample at pixel centres.
    const uint32_t line_flag = 1u << 16;
    RasterVertex a = p, b = qs, c = qst;
    RasterTriangle(&a, &b, &c, false, false, semi, true, page, line_flag);
    a = p, b = qst, c = pt;
    RasterTriangle(&a, &b, &c, false, false, semi, true, page, line_flag);
}

int PushLine(const uint64_t *words, int count, uint32_t cmd)
{
    const bool gouraud = cmd & 0x10, semi = cmd & 0x02;
    const uint32_t form = (cmd >> 2) & 3;
    const int n = form == 2 ? 3 : (form == 3 ? 4 : 2);
    const bool has_terminator = form != 0;
    // Counts the words up to the last point, without the terminator: a shaded four-point line
    // takes 2 + 3 * 2 = 8.
    const int through_last = 2 + (n - 1) * (1 + gouraud);
    if (count < through_last) return count;
    // Tested before any segment is drawn, since drawing cannot be undone. Without the terminator
    // in its place nothing appears, yet the word found there still counts as taken.
    if (n > 2 && (count < through_last + 1 || words[through_last] != POLYLINE_TERMINATOR))
        return count < through_last + 1 ? count : through_last + 1;

    RasterVertex prev = {};
    SetColour(&prev, Word(words, 0));
    SetPosition(&prev, Word(words, 1));
    int i = 2;
    for (int k = 1; k < n; k++) {
        RasterVertex cur = {};
        SetColour(&cur, gouraud ? Word(words, i++) : Word(words, 0));
        SetPosition(&cur, Word(words, i++));
        DrawSegment(prev, cur, semi);
        prev = cur;
    }
    // Form 1 has two points like form 0, but also takes the word after them when there is one.
    return (has_terminator && through_last < count) ? through_last + 1 : through_last;
}

int PushRectangle(const uint64_t *words, int count, uint32_t cmd)
{
    const bool textured = cmd & 0x04;
    const uint32_t size = (cmd >> 3) & 3;
    const int needed = 2 + textured + (size == 0);
    if (count < needed) return count;
    const uint32_t colour = Word(words, 0), pos = Word(words, 1);
    const int32_t x = g_SoftState.offset_x + SignExtend11(pos);
    const int32_t y = g_SoftState.offset_y + SignExtend11(pos >> 16);
    int32_t w, h;
    if (size == 0) {
        // The size word follows the texture word if there is one. Both halves are signed, and
        // RasterRectangle draws nothing for a zero or negative size.
        const uint32_t wh = Word(words, 2 + textured);
        w = int16_t(wh & 0xFFFF);
        h = int16_t(wh >> 16);
    } else {
        w = h = size == 1 ? 1 : (size == 2 ? 8 : 16);
    }
    const uint32_t tex = textured ? Word(words, 2) : 0;
    RasterRectangle(x, y, w, h, textured, (cmd & 5) == 5, cmd & 0x02, colour & 0xFF,
                    (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, tex & 0xFF, (tex >> 8) & 0xFF,
                    tex >> 16);
    return needed;
}

} // namespace

int Software_PushPrim(const uint64_t *words, int count)
{
    // The result is at least 1 on every path, even for an empty packet.
    if (count < 1) return 1;
    const uint32_t cmd = Word(words, 0) >> 24;
    // A sprite that a selection marks for its HD picture alone is left to the
    // GPU renderer; any other primitive draws as usual.
    if (SoftwareRasterizer_TakeSelection() == 1 && cmd >= 0x7C && cmd <= 0x7F && count >= 3)
        return 3;
    SoftwareRasterizer_SetMaterialSampler(nullptr);
    // Bits 5 and 6 choose the shape: 0x20-0x3F are polygons, 0x40-0x5F lines and 0x60-0x7F
    // rectangles.
    switch ((cmd >> 5) & 3) {
    case 1:
        return PushPolygon(words, count, cmd);
    case 2:
        return PushLine(words, count, cmd);
    case 3:
        return PushRectangle(words, count, cmd);
    default:
        LUMO_LOGW("unsupported GP0 primitive %02x", cmd);
        return 1;
    }
}
