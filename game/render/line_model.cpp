// Line models: a model drawn as coloured edges into a caller's packet arena,
// for the battle display.
#include "game/render/field_frame.h"

#include "game/render/view_state.h"
#include "lumo/libgpu.h"
#include "lumo/libgte.h"
#include "lumo/lumo_gte.h"
#include "vq/bytes_le.h"

#include <algorithm>
#include <cstring>

namespace
{

// Screen points and depths of the model being drawn.
int32_t s_WireScreenXY[256];
// Both arrays are indexed by the model's point number. The point count is one byte, so 256 entries
// hold any model. Each screen word carries x in its low half and y in its high half.
int16_t s_WireDepth[256];

enum : uint32_t { POINTS_AT = 28, LINE_BYTES = 32, PAGE_BYTES = 24, EMPTY_BYTES = 16 };

int32_t Saturate(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The model matrix: uniform scale, yaw, then the camera.
void LoadModelMatrix(const Matrix &camera, const int32_t *position, int32_t scale, int32_t angle)
{
    // The scale is 16.16 fixed point and its whole part counts 16384 as full size. For example
    // 0x40000000 >> 16 is 16384, and a quarter of that is 4096, which is 1.0 in the matrix format.
    const int16_t s = int16_t(((scale >> 16) / 4) & 0x3FFF);
    Matrix yaw{}; // RotMatrixY multiplies into its matrix
    yaw.m[0][0] = yaw.m[1][1] = yaw.m[2][2] = 4096;
    RotMatrixY(angle, &yaw);
    Matrix model{}, out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            model.m[r][c] = int16_t((int32_t(s) * yaw.m[r][c]) >> 12);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            int32_t sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += int32_t(camera.m[r][k]) * model.m[k][c];
            out.m[r][c] = int16_t(sum >> 12);
        }
    for (int r = 0; r < 3; ++r) {
        int64_t sum = 0;
        // The position's whole part goes through the camera rotation before the camera's
        // translation is added. The 64-bit sum keeps far positions exact until Saturate clamps
        // them to the 32-bit field.
        for (int k = 0; k < 3; ++k)
            sum += int64_t(camera.m[r][k]) * (position[k] >> 16);
        out.t[r] = Saturate((sum >> 12) + camera.t[r]);
    }
    SetRotMatrix(&out);
    SetTransMatrix(&out);
}

struct Arena {
    uint8_t *base;
    uint64_t size, used;
    // Each Take follows a Fits that covers it, so used stays at or below size and this unsigned
    // subtraction cannot wrap.
    bool Fits(uint64_t n) const { return size - used >= n; }
    uint8_t *Take(uint64_t n)
    {
        uint8_t *p = base + used;
        used += n;
        return p;
    }
};

// One edge (and its draw-mode packet when semi-transparent); false when the
// arena cannot hold it.
bool DrawEdge(Arena &arena, PrimTag *table, const uint8_t *attributes, const uint8_t *points, int a,
              int b, bool back)
{
    // Back-face edges take point a's attribute, front edges their lower point's.
    const uint8_t *attr = attributes + 4 * points[8 * (back ? a : std::min(a, b)) + 6];
    const bool semi = (attr[3] >> 5) & 1;
    // Room for the line and its draw-mode packet is checked together, before either is taken, so a
    // semi-transparent line is not left without its blend mode.
    if (!arena.Fits(semi ? LINE_BYTES + PAGE_BYTES : LINE_BYTES)) return false;
    // An edge is flat when both end points have a model y of 0. Flat and back-face edges come out
    // cyan (0, 255, 255), the others dark green (0, 128, 0).
    const bool flat = vq::ReadS16(points + 8 * a + 2) == 0 && vq::ReadS16(points + 8 * b + 2) == 0;
    const uint8_t green = back || flat ? 255 : 128, blue = back || flat ? 255 : 0;
    auto *line = reinterpret_cast<LineG2 *>(arena.Take(LINE_BYTES));
    *line = LineG2{};
    line->tag.length = 4;
    line->code = semi ? 0x52 : 0x50;
    line->g0 = line->g1 = green;
    line->b0 = line->b1 = blue;
    line->x0 = int16_t(s_WireScreenXY[a]);
    line->y0 = int16_t(s_WireScreenXY[a] >> 16);
    line->x1 = int16_t(s_WireScreenXY[b]);
    line->y1 = int16_t(s_WireScreenXY[b] >> 16);
    DrawTPage *page = nullptr;
    if (semi) {
        page = reinterpret_cast<DrawTPage *>(arena.Take(PAGE_BYTES));
        *page = DrawTPage{};
        page->tag.length = 1;
        page->code[0] = 0xE1000000u | uint32_t(attr[3] & 3) << 5;
    }
    const int sum = s_WireDepth[a] + s_WireDepth[b];
    // Division truncates toward zero, so sums from -7 to 7 share entry 0 and 32767 gives entry
    // 4095. An edge outside this range stays unlinked, but its arena bytes remain taken.
    if (sum >= -7 && sum <= 32767) {
        AddPrim(&table[sum / 8], line);
        // AddPrim puts a packet at the front of its entry, so the page added after the line is
        // processed before it and sets its blend mode.
        if (page) AddPrim(&table[sum / 8], page);
    }
    return true;
}

} // namespace

// Returns the arena bytes used, counting packets that were not linked, or 0 for a null argument or
// no camera. A full arena ends the drawing early, and the edges already linked stay in the table.
uint64_t Render_DrawWireframeModel(const uint8_t *model, const int32_t *position, int32_t scale,
                                   int32_t angle, PrimTag *table, uint8_t *arena_base,
                                   uint64_t arena_size)
{
    if (!model || !position || !table || !arena_base || !g_GeomScroll.camera) return 0;
    LoadModelMatrix(*g_GeomScroll.camera, position, scale, angle);
    const int n_points = model[1];
    const uint8_t *points = model + POINTS_AT;
    for (int i = 0; i < n_points; ++i) {
        const SVector v = {vq::ReadS16(points + 8 * i), vq::ReadS16(points + 8 * i + 2),
                           vq::ReadS16(points + 8 * i + 4), 0};
        int32_t sxy = 0, depth = 0, flag = 0;
        RotTransPers(&v, &sxy, &depth, &flag);
        s_WireScreenXY[i] = sxy;
        // Data register 19 holds the depth of the last projected vertex, so it must be read before
        // the next RotTransPers.
        s_WireDepth[i] = int16_t(Lumo_GteDataRead(19));
    }
    const uint8_t *attributes = model + 4 * vq::ReadU16(model + 6);
    const uint8_t *faces = points + 8 * n_points + 4 * (model[8] + model[9]);
    const int n_faces = model[10];
    const uint8_t *marks = faces + 4 * n_faces + 4 * model[11] +
                           8 * (model[12] + model[13] + model[14] + model[15]) + 4 * model[16] +
                           2 * (model[17] + model[18]);
    // This clears bit 7 in the caller's own model, which therefore has to be writable. Later draws
    // find the bit already clear.
    for (int i = 0; i < model[19]; ++i)
        const_cast<uint8_t *>(marks)[2 * i] &= 0x7F;

    Arena arena = {arena_base, arena_size, 0};
    for (int f = 0; f < n_faces; ++f) {
        const uint8_t *face = faces + 4 * f;
        const int a = face[0], b = face[1], c = face[2];
        // A point number past the count has no projection from this call, so its array slots would
        // hold another model's values.
        if (a >= n_points || b >= n_points || c >= n_points) continue;
        const int64_t x0 = int16_t(s_WireScreenXY[a]), y0 = s_WireScreenXY[a] >> 16;
        const int64_t x1 = int16_t(s_WireScreenXY[b]), y1 = s_WireScreenXY[b] >> 16;
        const int64_t x2 = int16_t(s_WireScreenXY[c]), y2 = s_WireScreenXY[c] >> 16;
        // Twice the signed screen area. Points (0,0), (10,0), (0,10) give 100, a front face;
        // swapping the last two gives -100. Edge-on faces give 0 and are treated as back faces.
        const int64_t nclip = x0 * y1 + x1 * y2 + x2 * y0 - x0 * y2 - x1 * y0 - x2 * y1;
        auto y_zero = [&](int p) { return vq::ReadS16(points + 8 * p + 2) == 0; };
        if (nclip < 1) {
            int other = -1;
            if (y_zero(a) && y_zero(b))
                other = b;
            else if (y_zero(a) && y_zero(c))
                other = c;
            if (other >= 0) {
                if (!DrawEdge(arena, table, attributes, points, a, other, true)) return arena.used;
                continue;
            }
            // A back face without a ground edge from point a still uses 16 zeroed bytes, which are
            // not linked but count in the returned size.
            if (!arena.Fits(EMPTY_BYTES)) return arena.used;
            std::memset(arena.Take(EMPTY_BYTES), 0, EMPTY_BYTES);
            continue;
        }
        const int edges[3][2] = {{a, b}, {a, c}, {b, c}};
        for (const auto &e : edges)
            if (!DrawEdge(arena, table, attributes, points, e[0], e[1], false)) return arena.used;
    }
    return arena.used;
}
