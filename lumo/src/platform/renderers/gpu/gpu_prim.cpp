// The GPU backend's PushPrim: one GP0 primitive packet becomes GpuVertex
// records and triangle-list indices in the batch. Polygons carry an exact
// copy of the console's attribute planes; rectangles and line segments
// become two-triangle quads.
#include "platform/gpu_precision.h"
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "platform/sprite_atlas_internal.h"
#include "lumo/lumo_log.h"
#include "lumo/pgxp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// Translates one packet at a time into the shared vertex and index arrays. GpuPrim_Translate takes
// the pending atlas selection, makes room by flushing, clears the next records and picks a path by
// command code; each path writes vertices at the write position, adds indices relative to it and
// then commits both with Draw_EnqueueBuffer. That order matters, because the commit moves the
// position the indices are based on. The marks left on the vertices later tell the flush where
// opaque runs and semi-transparent primitives begin. The selection below lasts for one packet,
// whether or not that packet uses it.
GpuAtlasSelection s_selection = {-1, 0, 0, 0, 0};

inline uint32_t Word(const uint64_t *words, int i)
{
    return static_cast<uint32_t>(words[i]);
}

// Positions are 11-bit two's complement and higher bits are ignored: 0x3FF is 1023, 0x400 is -1024
// and 0x7FF is -1.
inline int16_t SignExtend11(uint32_t v)
{
    v &= 0x7FF;
    return int16_t((v & 0x400) ? int32_t(v) - 0x800 : int32_t(v));
}

inline uint8_t Marker(bool semi)
{
    return semi ? GPU_MARK_SEMI : GPU_MARK_OPAQUE;
}

void SetColour(GpuVertex *v, uint32_t word, bool semi)
{
    v->r = uint8_t(word);
    v->g = uint8_t(word >> 8);
    v->b = uint8_t(word >> 16);
    v->mark = Marker(semi);
}

void SetTextureWindow(GpuVertex *v)
{
    const uint32_t t = g_GpuState.texture_window;
    for (int i = 0; i < 4; ++i)
        v->twin[i] = uint8_t(t >> (8 * i));
}

// Dithering mode 1 overrides the console's own dither bit; in the other modes the bit decides.
bool Dithering(void)
{
    return g_Video.dithering_mode != 1 && g_GpuState.dither;
}

// One polygon vertex from its vertex word, the texture word after it and,
// for Gouraud commands, the colour word of the next vertex; the words read.
int WritePacket(GpuVertex *v, uint32_t cmd, int left, const uint64_t *word, uint16_t *attribute)
{
    const bool textured = cmd & 0x04, gouraud = cmd & 0x10, semi = cmd & 0x02;
    *attribute = 0;
    // A packet cut short yields 0 words read and leaves the cleared vertex as it is.
    if (left < 1) return 0;
    const uint32_t position = Word(word, 0);
    v->x = SignExtend11(position);
    v->y = SignExtend11(position >> 16);
    float x, y, w;
    // The lookup gets the address of the packet word as well as its value. A result of 1 also
    // marks the vertex as a model's; PushPolygon needs that mark on every corner.
    const int found = Lumo_PgxpLookupVertex(word, int32_t(position), &x, &y, &w);
    if (found) {
        v->pgxp[0] = x, v->pgxp[1] = y, v->pgxp[2] = w;
        if (found == 1) v->texword |= GPU_TEXWORD_MODEL;
    } else {
        // The negative third value says that there is no precise position, and later code tests
        // for it.
        v->pgxp[0] = float(v->x) + 0.5f, v->pgxp[1] = float(v->y) + 0.5f, v->pgxp[2] = -1.0f;
    }
    int used = 1;
    if (textured && used < left) {
        const uint32_t tex = Word(word, used++);
        v->u = tex & 0xFF;
        v->v = (tex >> 8) & 0xFF;
        *attribute = uint16_t(tex >> 16);
    }
    // A Gouraud packet puts each colour ahead of its vertex, so this word belongs to v + 1. After
    // the last vertex it lands in a spare record, which the room kept by GpuPrim_Translate allows
    // for.
    if (gouraud && used < left) SetColour(v + 1, Word(word, used++), semi);
    return used;
}

template <typename T> T Sign(T v)
{
    return T((v > 0) - (v < 0));
}

// A triangle's coverage, clamp box, gradients and attribute plane.
void SetPolygonAttributes(GpuVertex *t)
{
    const int64_t x0 = t[0].x, y0 = t[0].y, x1 = t[1].x, y1 = t[1].y, x2 = t[2].x, y2 = t[2].y;
    // Twice the signed area. Its sign gives the winding, and 0 means a degenerate triangle, whose
    // gradients are set to 0 instead of dividing.
    const int64_t m = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    // Picks the leftmost vertex as the base of the planes: x of 10, 4 and 30 gives 1.
    const int b = x0 < x1 ? (x2 < x0 ? 2 : 0) : (x1 < x2 ? 1 : 2);
    int64_t values[3][5];
    for (int k = 0; k < 3; ++k) {
        values[k][0] = t[k].u, values[k][1] = t[k].v;
        values[k][2] = t[k].r, values[k][3] = t[k].g, values[k][4] = t[k].b;
    }
    int32_t gx[5], gy[5];
    for (int a = 0; a < 5; ++a) {
        const int64_t a0 = values[0][a], a1 = values[1][a], a2 = values[2][a];
        // Change per pixel with 12 fraction bits, truncated by the integer division. For corners
        // (0,0), (64,0), (0,64) with u of 0, 32, 0, m is 4096 and gx is 2048, half a texel per
        // pixel.
        gx[a] = m ? int32_t(((y2 - y0) * (a1 - a0) - (a2 - a0) * (y1 - y0)) * 4096 / m) : 0;
        gy[a] = m ? int32_t(((a2 - a0) * (x1 - x0) - (x2 - x0) * (a1 - a0)) * 4096 / m) : 0;
    }
    const float lo_u = float(std::min({t[0].u, t[1].u, t[2].u}));
    const float lo_v = float(std::min({t[0].v, t[1].v, t[2].v}));
    const float hi_u = float(std::max({t[0].u, t[1].u, t[2].u}));
    const float hi_v = float(std::max({t[0].v, t[1].v, t[2].v}));
    float plane[3][5];
    for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 5; ++a) {
            // Evaluates the plane at each corner from the truncated gradients, plus one half (2048
            // of 4096). In the example above, u at the second corner is (64 * 2048 + 2048) / 4096
            // = 32.5.
            const int64_t sum = (t[k].x - t[b].x) * int64_t(gx[a]) +
                                (t[k].y - t[b].y) * int64_t(gy[a]) + values[b][a] * 4096 + 2048;
            plane[k][a] = float(double(sum) / 4096.0);
        }
    // All three vertices receive the same coverage, bounds and gradients, which describe the
    // triangle as a whole; only the plane values differ by corner.
    for (int k = 0; k < 3; ++k) {
        GpuVertex &v = t[k];
        v.coverage_ab[0] = int16_t(x0), v.coverage_ab[1] = int16_t(y0);
        v.coverage_ab[2] = int16_t(x1), v.coverage_ab[3] = int16_t(y1);
        v.coverage_c[0] = int16_t(x2), v.coverage_c[1] = int16_t(y2);
        v.coverage_c[2] = int16_t(Sign(m));
        // Capped to fit 16 bits; the sign is stored apart, so the winding survives the cap.
        v.coverage_c[3] = int16_t(std::min<int64_t>(std::llabs(m), 32767));
        v.atlas_bounds[0] = lo_u, v.atlas_bounds[1] = lo_v;
        v.atlas_bounds[2] = hi_u, v.atlas_bounds[3] = hi_v;
        v.gradient_uv[0] = gx[0], v.gradient_uv[1] = gy[0];
        v.gradient_uv[2] = gx[1], v.gradient_uv[3] = gy[1];
        v.gradient_rg[0] = gx[2], v.gradient_rg[1] = gy[2];
        v.gradient_rg[2] = gx[3], v.gradient_rg[3] = gy[3];
        v.gradient_b[0] = gx[4], v.gradient_b[1] = gy[4];
        v.polygon_uv[0] = plane[k][0], v.polygon_uv[1] = plane[k][1];
        v.polygon_rgb[0] = plane[k][2], v.polygon_rgb[1] = plane[k][3];
        v.polygon_rgb[2] = plane[k][4];
    }
}

// Stretches an untextured fill spanning the whole display width over the
// widescreen sides.
void WidenFullWidthFill(GpuVertex *v, int count)
{
    if (!GpuState_WidescreenArea()) return;
    const int32_t ox = int32_t(g_GpuState.offset_x), dx = g_Display.x, width = g_Display.width;
    int32_t lo = v[0].x, hi = v[0].x;
    for (int i = 1; i < count; ++i)
        lo = std::min<int32_t>(lo, v[i].x), hi = std::max<int32_t>(hi, v[i].x);
    // A fill that stops short of either edge of the display is left alone.
    if (ox + lo > dx || ox + hi < dx + width) return;
    const int slot = GpuState_PictureSlot();
    const int32_t shift = slot < 0 ? 0 : g_Video.pictures[slot].offset;
    // A sixth of the width, rounded up, undoes the 0.75 squeeze: for 320 it is 54, and x = -54
    // about a centre of 160 lands at 160 - 0.75 * 214 = -0.5, past the edge. The picture offset
    // and field shift need further cover.
    const int32_t k = (g_Video.widescreen_field ? 3 : 0) + std::abs(shift) + (width + 5) / 6;
    for (int i = 0; i < count; ++i) {
        const int32_t d = v[i].x == lo ? -k : (v[i].x == hi ? k : 0);
        v[i].x = int16_t(v[i].x + d);
        v[i].pgxp[0] += float(d);
    }
}

// Must run before Draw_EnqueueBuffer, which moves the vertex count these indices are relative to.
void AddIndices(const int (&relative)[6], int count)
{
    const int n = g_GpuState.vertex_count, at = g_GpuState.index_count;
    for (int i = 0; i < count; ++i)
        g_GpuIndices[at + i] = uint16_t(n + relative[i]);
}

int PushPolygon(const uint64_t *words, int count, uint32_t cmd, GpuVertex *v)
{
    const bool textured = cmd & 0x04, gouraud = cmd & 0x10, semi = cmd & 0x02;
    const bool raw = textured && (cmd & 0x01);
    const int n = (cmd & 0x08) ? 4 : 3;
    int used = 1;
    uint16_t clut = 0xFFFF, page = uint16_t(g_GpuState.texture_page | GPU_TEXWORD_UNTEXTURED);
    for (int k = 0; k < n; ++k) {
        uint16_t attribute;
        const int read = WritePacket(&v[k], cmd, count - used, words + used, &attribute);
        // The colour read after the last vertex belongs to no vertex.
        used += (gouraud && k == n - 1 && read == 2 + textured) ? read - 1 : read;
        // The first vertex's attribute carries the palette and the second one's the page. Masking
        // the page drops all other bits, including the untextured flag set above.
        if (textured && k == 0) clut = attribute;
        if (textured && k == 1) page = uint16_t(attribute & GPU_TEXWORD_PAGE);
    }
    static const int kTriangle[6] = {0, 1, 2, 3, 4, 5};
    AddIndices(kTriangle, n == 4 ? 6 : 3);
    // Raw texels are never dithered, Gouraud or not, as the software
    // rasteriser (the reference) draws them.
    if (Dithering() && (textured ? !raw : gouraud)) page |= GPU_TEXWORD_DITHER;
    // Flat polygons have one colour word, and raw texturing ignores the colours, so the first
    // vertex's neutral colour replaces any Gouraud colours read.
    if (!gouraud || raw)
        for (int k = 1; k < n; ++k)
            v[k].r = v[0].r, v[k].g = v[0].g, v[k].b = v[0].b, v[k].mark = v[0].mark;
    // Has to come before SetPolygonAttributes, which takes coverage and planes from the final x.
    if (!textured) WidenFullWidthFill(v, n);
    float px[4], py[4], pw[4];
    for (int k = 0; k < n; ++k)
        px[k] = v[k].pgxp[0], py[k] = v[k].pgxp[1], pw[k] = v[k].pgxp[2];
    // Counted before the steps below overwrite the third values, so that it sees what the lookups
    // returned.
    GpuPrecision_CountPolygon(px, py, pw, n);

    float lo = v[0].pgxp[2], hi = v[0].pgxp[2];
    bool model = true;
    for (int k = 0; k < n; ++k) {
        lo = std::min(lo, v[k].pgxp[2]), hi = std::max(hi, v[k].pgxp[2]);
        model = model && (v[k].texword & GPU_TEXWORD_MODEL);
    }
    // All corners or none: one missing precise position sends the whole polygon back to integers,
    // since mixing the two would bend its edges. The negated test catches NaN as well.
    if (!(lo > 0.0f)) {
        for (int k = 0; k < n; ++k)
            v[k].pgxp[2] = -1.0f;
        model = false;
    } else if (lo * 8.0f < hi) {
        // Too wide a spread of third values is levelled to 1 while the precise x and y stay.
        // Values of 1 and 9 are levelled (8 < 9); 2 and 16 are kept.
        for (int k = 0; k < n; ++k)
            v[k].pgxp[2] = 1.0f;
    }
    if (model) {
        page |= GPU_TEXWORD_MODEL;
        // The model flag stays set even though the precise positions are given up here.
        if (!g_Video.geometry_applied)
            for (int k = 0; k < n; ++k)
                v[k].pgxp[2] = -1.0f;
    }
    // Attributes are per triangle, so the halves cannot share vertices and a quad becomes six
    // records: 0, 1, 2 and 1, 3, 2. The fourth vertex is saved first because its slot is
    // overwritten.
    if (n == 4) {
        const GpuVertex fourth = v[3];
        v[3] = v[1];
        v[4] = fourth;
        v[5] = v[2];
        // Marks the first vertex of the second half, so that the flush keeps both halves together
        // as one primitive.
        if (semi) v[3].mark = GPU_MARK_SEMI_NEXT;
        SetPolygonAttributes(&v[3]);
    }
    SetPolygonAttributes(&v[0]);
    const int vertices = n == 4 ? 6 : 3;
    for (int k = 0; k < vertices; ++k) {
        v[k].clut = clut;
        v[k].texword = uint16_t(page | GPU_TEXWORD_POLYGON);
        SetTextureWindow(&v[k]);
    }
    Draw_EnqueueBuffer(vertices, vertices);
    return std::min(used, count);
}

// HD cell coordinates and mode of a 16x16 sprite right after a selection.
void SetAtlasCell(GpuVertex *v, const GpuAtlasSelection &sel)
{
    // Cells are 64 pixels square on a 68-pixel pitch with a 2-pixel border, 240 to a row. Cell 241
    // is column 1, row 1: left is 70 / 16320, right is 134 / 16320 and top is 70 / 8160.
    const int c = sel.first_cell + sel.cell;
    const float left = float((c % 240) * 68 + 2) / 16320.0f;
    const float right = float((c % 240) * 68 + 66) / 16320.0f;
    const float top = float((c / 240) * 68 + 2) / 8160.0f;
    const float bottom = top + 64.0f / 8160.0f;
    const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    float mode = (sel.flags & 2) ? 7.0f : ((sel.flags & 1) ? 6.0f : 1.0f);
    if (!SpriteAtlas_Enabled()) mode = 0.0f;
    // A selection mode overrides the flags: mode 1 shows the cell whenever the atlas is enabled,
    // while other non-zero modes also need widescreen. Failing that, the sprite is hidden.
    if (sel.mode != 0)
        mode = SpriteAtlas_Enabled() && (g_Video.widescreen || sel.mode == 1) ? 2.0f : 3.0f;
    for (int i = 0; i < 4; ++i)
        v[i].hd[0] = corners[i][0], v[i].hd[1] = corners[i][1], v[i].hd[2] = mode;
    // Mode 3 only hides the sprite, which the plain program does as well.
    if (mode != 0.0f && mode != 3.0f) g_GpuState.hd_cells = true;
}

int PushRectangle(const uint64_t *words, int count, uint32_t cmd, GpuVertex *v,
                  const GpuAtlasSelection &sel)
{
    const bool textured = cmd & 0x04, semi = cmd & 0x02;
    const uint32_t size = (cmd >> 3) & 3;
    // The command and position words, a texture word if textured, and a size word for the variable
    // size. Words missing from a short packet read as 0, and the return value never exceeds
    // `count`.
    const int needed = 2 + textured + (size == 0);
    const uint32_t position = count > 1 ? Word(words, 1) : 0;
    const uint32_t tex = textured && count > 2 ? Word(words, 2) : 0;
    int32_t w = size == 1 ? 1 : (size == 2 ? 8 : 16), h = w;
    if (size == 0) {
        const uint32_t wh = count > 2 + textured ? Word(words, 2 + textured) : 0;
        w = int16_t(wh & 0xFFFF);
        h = int16_t(wh >> 16);
    }
    const int16_t x = SignExtend11(position), y = SignExtend11(position >> 16);
    const uint16_t u = tex & 0xFF, tv = (tex >> 8) & 0xFF;
    for (int i = 0; i < 4; ++i) {
        // Bit 0 of the corner number selects the right side and bit 1 the bottom, so corners 1 and
        // 2 form the diagonal both triangles share.
        const int32_t dx = (i & 1) ? w : 0, dy = (i & 2) ? h : 0;
        v[i].x = int16_t(x + dx);
        v[i].y = int16_t(y + dy);
        if (textured) v[i].u = uint16_t(u + dx), v[i].v = uint16_t(tv + dy);
        v[i].r = v[0].r, v[i].g = v[0].g, v[i].b = v[0].b, v[i].mark = v[0].mark;
    }
    // The second triangle's indices begin with corner 3, which is where the flush looks for the
    // mark.
    if (semi) v[3].mark = GPU_MARK_SEMI_NEXT;
    static const int kQuad[6] = {0, 1, 2, 3, 2, 1};
    AddIndices(kQuad, 6);
    uint16_t clut = 0xFFFF, page = uint16_t(g_GpuState.texture_page);
    if (!textured) {
        page |= GPU_TEXWORD_UNTEXTURED;
        WidenFullWidthFill(v, 4);
    } else {
        clut = uint16_t(tex >> 16);
        // In the widescreen area the bounds are the sprite's own texels, so u = 32 with width 16
        // gives 32..47. Elsewhere they are wide enough not to restrict anything.
        const bool tight = GpuState_WidescreenArea();
        const float box[4] = {tight ? float(u) : -32768.0f, tight ? float(tv) : -32768.0f,
                              tight ? float(u + w - 1) : 32767.0f,
                              tight ? float(tv + h - 1) : 32767.0f};
        for (int i = 0; i < 4; ++i)
            std::memcpy(v[i].atlas_bounds, box, sizeof box);
        if (cmd >= 0x7C && sel.atlas >= 0) SetAtlasCell(v, sel);
    }
    for (int i = 0; i < 4; ++i) {
        // Written after any widening, so these positions follow the final x and y.
        v[i].pgxp[0] = float(v[i].x), v[i].pgxp[1] = float(v[i].y), v[i].pgxp[2] = -1.0f;
        v[i].clut = clut;
        v[i].texword = page;
        SetTextureWindow(&v[i]);
    }
    Draw_EnqueueBuffer(4, 6);
    return std::min(needed, count);
}

int PushLine(const uint64_t *words, int count, uint32_t cmd)
{
    const bool gouraud = cmd & 0x10, semi = cmd & 0x02;
    // Form 0 is a single line, 2 has three points and 3 has four. The longer forms end in a
    // terminator word, which `needed` counts: a flat three-point line takes 2 + 2 + 1 = 5 words.
    const uint32_t form = (Word(words, 0) >> 26) & 3;
    const int points = form == 0 ? 2 : int(form) + 1;
    const int segments = points - 1;
    const int needed = 2 + segments * (1 + gouraud) + (form != 0 ? 1 : 0);
    // Up to three segments need 12 vertices and 18 indices, more than the six of each that
    // GpuPrim_Translate keeps free.
    if (g_GpuState.vertex_count + 4 * segments > GPU_BATCH_VERTICES ||
        g_GpuState.index_count + 6 * segments > GPU_BATCH_INDICES)
        Draw_FlushBuffer();
    uint16_t page = uint16_t(g_GpuState.texture_page | GPU_TEXWORD_UNTEXTURED);
    if (Dithering()) page |= GPU_TEXWORD_DITHER;
    uint32_t colour0 = Word(words, 0);
    uint32_t p0 = count > 1 ? Word(words, 1) : 0;
    int at = 2;
    for (int s = 0; s < segments; ++s) {
        uint32_t colour1 = colour0;
        if (gouraud) {
            if (at >= count) break;
            colour1 = Word(words, at++);
        }
        // A packet cut short ends the line here; the segments already committed stay in the batch.
        if (at >= count) break;
        const uint32_t p1 = Word(words, at++);
        const int32_t x0 = SignExtend11(p0), y0 = SignExtend11(p0 >> 16);
        const int32_t x1 = SignExtend11(p1), y1 = SignExtend11(p1 >> 16);
        const int32_t dx = x1 - x0, dy = y1 - y0;
        const bool steep = std::abs(dx) < std::abs(dy);
        // Extends the far end by a pixel along the longer axis so that the last point is drawn,
        // then gives the line a thickness of one pixel across it. (0,0)-(10,3) becomes (0,0),
        // (11,3), (11,4), (0,1), and a line of zero length covers one pixel.
        const int32_t ex = steep ? 0 : (dx < 0 ? -1 : 1), ey = steep ? (dy < 0 ? -1 : 1) : 0;
        const int32_t a = steep ? 1 : 0;
        const int32_t corners[4][2] = {
            {x0, y0}, {x1 + ex, y1 + ey}, {x1 + ex + a, y1 + ey + 1 - a}, {x0 + a, y0 + 1 - a}};
        // Fetched again for each segment, because every commit moves the write position.
        GpuVertex *v = &g_GpuVertices[g_GpuState.vertex_count];
        std::memset(v, 0, 4 * sizeof(GpuVertex));
        for (int i = 0; i < 4; ++i) {
            v[i].x = int16_t(corners[i][0]);
            v[i].y = int16_t(corners[i][1]);
            SetColour(&v[i], (i == 1 || i == 2) ? colour1 : colour0, semi);
            v[i].clut = 0xFFFF;
            v[i].texword = page;
            SetTextureWindow(&v[i]);
            v[i].pgxp[0] = float(v[i].x), v[i].pgxp[1] = float(v[i].y), v[i].pgxp[2] = -1.0f;
        }
        if (semi) v[3].mark = GPU_MARK_SEMI_NEXT;
        static const int kSegment[6] = {0, 1, 2, 3, 0, 2};
        AddIndices(kSegment, 6);
        Draw_EnqueueBuffer(4, 6);
        p0 = p1;
        colour0 = colour1;
    }
    return std::min(needed, count);
}

} // namespace

void GpuPrim_SelectAtlas(const GpuAtlasSelection &selection)
{
    s_selection = selection;
}

int GpuPrim_Translate(const uint64_t *words, int count)
{
    const GpuAtlasSelection sel = s_selection;
    // Cleared ahead of every return, so that a selection cannot reach a later packet.
    s_selection = {-1, 0, 0, 0, 0};
    if (count < 1) return 1;
    GpuBackendState &s = g_GpuState;
    s.packet = words;
    // Leaves at least six free vertices and indices, what a quad polygon needs. It must precede
    // taking `v`, since a flush resets the batch.
    if (s.vertex_count >= GPU_BATCH_VERTICES - 5 || s.index_count >= GPU_BATCH_INDICES - 5)
        Draw_FlushBuffer();
    const uint32_t command = Word(words, 0);
    const uint32_t cmd = command >> 24;
    GpuVertex *v = &g_GpuVertices[s.vertex_count];
    std::memset(v, 0, 4 * sizeof(GpuVertex));
    // A selection with a mode but no atlas hides the sprite by way of HD mode 3.
    const bool hidden = sel.mode != 0 && cmd >= 0x7C && sel.atlas < 0;
    for (int i = 0; i < 4; ++i) {
        v[i].pgxp[2] = -1.0f;
        v[i].hd[2] = hidden ? 3.0f : 0.0f;
    }
    const bool semi = cmd & 0x02;
    // Line commands, 0x40 to 0x5F, are left out because these bits mean something else there.
    const bool raw_texture = cmd >= 0x20 && (cmd < 0x40 || cmd >= 0x60) && (cmd & 0x05) == 0x05;
    SetColour(&v[0], raw_texture ? 0x808080u : command, semi);
    int used;
    if (cmd < 0x20) {
        LUMO_LOGW("code %02X not supported", unsigned(cmd));
        return 1;
    } else if (cmd < 0x40) {
        used = PushPolygon(words, count, cmd, v);
    } else if (cmd < 0x60) {
        used = PushLine(words, count, cmd);
    } else {
        used = PushRectangle(words, count, cmd, v, sel);
    }
    // Lets the flush refresh its texture copy before this batch is drawn.
    if (command & (1u << 26)) s.textured = true;
    // At least one word is reported as consumed, so a caller stepping through packets cannot
    // stall.
    return std::max(used, 1);
}

int Draw_PushPrim(const uint64_t *words, int count)
{
    InitPlatform();
    return GpuPrim_Translate(words, count);
}
