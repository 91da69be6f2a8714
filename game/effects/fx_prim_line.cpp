// Effect primitives along lines: the glow line with its textured halo, the
// textured ribbon along a projected path, and the background shake step.
#include "game/effects/field_fx.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_prim.h"
#include "game/render/field_background.h"
#include "game/render/geom_calls.h"
#include "game/render/view_state.h"
#include "lumo/lumo_gte.h"
#include "lumo/pgxp.h"

#include <cmath>
#include <cstring>

namespace
{

// Builds effect packets in screen space from points projected by the GTE. Project leaves its
// result in the GTE registers, so position and depth must be read before the next projection.
// RawSlot and Offset turn that depth into an ordering-table slot or kNoSlot. The glow line uses
// one slot for both ends, while the ribbon takes one per point and lets neighbouring quads share
// an edge. The shake step draws nothing and passes an alternating offset to Render_ClipPoint.
enum : uint32_t { kRtps = 0x180001, kSxy2 = 14, kSz3 = 19, kNoSlot = 0xFFFFFFFF };

void Project(const SVector &v, void *sxy_to)
{
    // The uint16_t casts keep a negative vx from spilling sign bits into the vy half: vx -1 with
    // vy 2 packs as 0x0002FFFF.
    Lumo_GteDataWrite(0, int32_t(uint32_t(uint16_t(v.vx)) | uint32_t(uint16_t(v.vy)) << 16));
    Lumo_GteDataWrite(1, v.vz);
    Lumo_GteCommand(kRtps);
    if (sxy_to) Lumo_GteStoreSxyTo(kSxy2, sxy_to);
}

// SZ3 / 4 of the last projection (before the depth offset).
uint32_t RawSlot(void)
{
    return uint32_t(Lumo_GteDataRead(kSz3) / 4);
}

uint32_t Offset(uint32_t raw)
{
    // Unsigned wrap lets one comparison reject both ends: raw 10 with a depth offset of 12 becomes
    // 0xFFFFFFFE and gives kNoSlot, just like a slot past the table.
    const uint32_t slot = raw - uint32_t(g_FieldFxSpriteParams.depth_offset);
    return slot < FIELDFX_OT_ENTRIES ? slot : kNoSlot;
}

// Intensity 128 keeps the channel and 64 halves it, 200 becoming 100. Only the low 8 bits are
// kept, so a result above 255 wraps instead of saturating.
uint8_t Scale(int intensity, uint8_t channel)
{
    return uint8_t(div0(WrapMul(intensity, channel), 128));
}

void ScaleInto(const uint8_t *c, int intensity, uint8_t out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = c ? Scale(intensity, c[i]) : 0;
}

uint16_t Page(uint16_t page, int blend, uint8_t *code)
{
    if (blend == FIELDFX_OPAQUE) {
        *code = 0x3C;
        return page;
    }
    *code = 0x3E;
    return uint16_t(GetTPage(0, blend & 3, 0, 0) | page);
}

int32_t Word(const void *at)
{
    int32_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
}

// The ribbon calls this at each point because the pass before leaves its own edge matrix loaded.
void LoadView(void)
{
    SetRotMatrix(g_GeomScroll.camera);
    SetTransMatrix(g_GeomScroll.camera);
}

} // namespace

// Projects with the matrices already in the GTE; the view is not loaded here, so the caller must
// have set it.
void FieldFx_DrawGlowLine(const SVector *a, const SVector *b, const uint8_t *colour_a,
                          const uint8_t *colour_b, int intensity_a, int intensity_b, int blend)
{
    const uint32_t mode = blend == FIELDFX_OPAQUE ? 0 : uint32_t(sizeof(DrawTPage));
    // Room is checked for everything at once, so a nearly full buffer yields neither packet rather
    // than a line without its halo.
    if (!a || !b || !FieldFx_PacketsFit(sizeof(LineG2) + mode + sizeof(PolyGT4))) return;
    auto *line = static_cast<LineG2 *>(FieldFx_ReservePackets(sizeof(LineG2)));
    auto *halo = static_cast<PolyGT4 *>(FieldFx_ReservePackets(sizeof(PolyGT4)));
    SetLineG2(line);
    uint8_t ca[3], cb[3];
    ScaleInto(intensity_a != 0 ? colour_a : nullptr, intensity_a, ca);
    ScaleInto(colour_b, intensity_b, cb);
    line->r0 = ca[0], line->g0 = ca[1], line->b0 = ca[2];
    line->r1 = cb[0], line->g1 = cb[1], line->b1 = cb[2];
    Project(*a, &line->x0);
    // Has to be read here, since projecting b overwrites SZ3.
    const uint32_t slot_a = RawSlot();
    Project(*b, &line->x1);
    const uint32_t slot = Offset((slot_a + RawSlot()) / 2);
    if (slot == kNoSlot) return;
    PrimTag *entry = FieldFx_OrderingEntry(slot);
    FieldFx_LinkBlendedPacket(entry, line, blend);

    SetPolyGT4(halo);
    uint8_t code;
    halo->tpage = Page(g_FieldFxTpageTable[1], blend, &code);
    halo->code = code;
    halo->clut = GetClut(32, 470);
    // A turn has 4096 units and rcos peaks at 4096, so the halo reaches 16 pixels beyond each end
    // and 8 to each side. A line from (100, 50) to (200, 50) gives the corners (84, 58), (84, 42),
    // (216, 58) and (216, 42).
    const int theta = ratan2(line->y1 - line->y0, line->x1 - line->x0);
    const int along_x = rcos(theta) / 256, along_y = rsin(theta) / 256;
    const int across_x = rsin(-theta) / 512, across_y = rcos(-theta) / 512;
    int16_t *xy[4][2] = {{&halo->x0, &halo->y0},
                         {&halo->x1, &halo->y1},
                         {&halo->x2, &halo->y2},
                         {&halo->x3, &halo->y3}};
    float fa[3], fb[3];
    const bool precise =
        Lumo_PgxpLookupVertex(&line->x0, Word(&line->x0), &fa[0], &fa[1], &fa[2]) != 0 &&
        Lumo_PgxpLookupVertex(&line->x1, Word(&line->x1), &fb[0], &fb[1], &fb[2]) != 0;
    const double fdx = precise ? fb[0] - fa[0] : 0, fdy = precise ? fb[1] - fa[1] : 0;
    const double length = std::sqrt(fdx * fdx + fdy * fdy);
    for (int k = 0; k < 4; ++k) {
        const bool at_b = k >= 2;
        const int side = k % 2 == 0 ? 1 : -1, dir = at_b ? 1 : -1;
        const int16_t ox = at_b ? line->x1 : line->x0, oy = at_b ? line->y1 : line->y0;
        *xy[k][0] = int16_t(ox + dir * along_x + side * across_x);
        *xy[k][1] = int16_t(oy + dir * along_y + side * across_y);
        if (precise && length > 0.0001) {
            const double ux = fdx / length, uy = fdy / length;
            const float *o = at_b ? fb : fa;
            Lumo_GteStorePgxpVertex(xy[k][0], Word(xy[k][0]),
                                    float(o[0] + dir * 16 * ux - side * 8 * uy),
                                    float(o[1] + dir * 16 * uy + side * 8 * ux), o[2]);
        }
    }
    const uint8_t *colours[4] = {ca, ca, cb, cb};
    uint8_t *rgb[4] = {&halo->r0, &halo->r1, &halo->r2, &halo->r3};
    for (int k = 0; k < 4; ++k)
        std::memcpy(rgb[k], colours[k], 3);
    halo->u0 = 144, halo->v0 = 208;
    halo->u1 = 159, halo->v1 = 208;
    halo->u2 = 144, halo->v2 = 223;
    halo->u3 = 159, halo->v3 = 223;
    // AddPrim inserts at the head of the list, so the halo is drawn before the line already linked
    // there.
    AddPrim(entry, halo);
}

// points needs count + 1 entries. Pass k gives quad k its near edge and quad k - 1 its far edge,
// so a quad is complete one pass after it was begun.
void FieldFx_DrawTexturedRibbon(const SVector *points, int count, int width, int ustart, int vstart,
                                int du, int dv, int tpage, int clut, int intensity,
                                const uint8_t *head_colour, const uint8_t *tail_colour, int blend)
{
    if (!points || count <= 0 || !g_GeomScroll.camera) return;
    auto *quads = static_cast<PolyGT4 *>(FieldFx_ReservePackets(uint32_t(count) * sizeof(PolyGT4)));
    if (!quads) return;
    uint8_t head[3], tail[3];
    ScaleInto(head_colour, intensity, head);
    ScaleInto(tail_colour, intensity, tail);
    uint8_t code;
    const uint16_t page = Page(uint16_t(tpage), blend, &code);
    const int16_t half = int16_t(div0(width, 2));
    Lumo_GteSetPgxpEffectMode(1);
    int theta = 0;
    uint32_t previous_slot = kNoSlot;
    for (int k = 0; k <= count; ++k) {
        // The point on screen and its depth, and the next point for the
        // ribbon's direction (the last point keeps the one before).
        LoadView();
        int32_t here = 0, next = 0;
        Project(points[k], nullptr);
        here = Lumo_GteDataRead(kSxy2);
        const uint32_t slot = Offset(RawSlot());
        // here and slot are taken above because projecting the next point replaces SXY2 and SZ3.
        if (k < count) {
            Project(points[k + 1], nullptr);
            next = Lumo_GteDataRead(kSxy2);
            // The extra quarter turn (1024) lays the ribbon's width across its direction: a next
            // point straight to the right gives 0 + 1024, a vertical edge.
            theta =
                ratan2(int16_t(next >> 16) - int16_t(here >> 16), int16_t(next) - int16_t(here)) +
                1024;
        }
        Matrix m{};
        // Starts from identity (4096 is 1.0) instead of the camera rotation, so the edge from
        // -half to half stays parallel to the screen.
        m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096;
        RotMatrixZ(theta, &m);
        FieldFx_TransformTranslation(&points[k], &m);
        SetRotMatrix(&m);
        SetTransMatrix(&m);
        uint8_t rgb[3];
        if (k == count) {
            std::memcpy(rgb, tail, 3);
        } else {
            const int f = (k * 4096) / count;
            LoadAverageCol(head, tail, 4096 - f, f, rgb);
        }
        const int32_t run = k == count ? du : int32_t((int64_t(k) * du) / count);
        const uint8_t u = uint8_t(WrapAdd(ustart, run)), v_far = uint8_t(WrapAdd(vstart, dv));
        PolyGT4 *q = k < count ? &quads[k] : nullptr, *before = k > 0 ? &quads[k - 1] : nullptr;
        if (q) {
            SetPolyGT4(q);
            q->code = code;
            q->tpage = page;
            q->clut = uint16_t(clut);
            q->r0 = q->r1 = rgb[0], q->g0 = q->g1 = rgb[1], q->b0 = q->b1 = rgb[2];
            q->u0 = q->u1 = u;
            q->v0 = uint8_t(vstart), q->v1 = v_far;
            Project({half, 0, 0, 0}, &q->x0);
            Project({int16_t(-half), 0, 0, 0}, &q->x1);
        }
        if (before) {
            before->r2 = before->r3 = rgb[0], before->g2 = before->g3 = rgb[1];
            before->b2 = before->b3 = rgb[2];
            before->u2 = before->u3 = u;
            before->v2 = uint8_t(vstart), before->v3 = v_far;
            if (q) {
                // Both quads get the same corners, so no gap opens between them. The PGXP
                // positions need their own copy, as memcpy moves just the integers.
                std::memcpy(&before->x2, &q->x0, 4);
                std::memcpy(&before->x3, &q->x1, 4);
                Lumo_GteCopyPgxpSxy(&q->x0, &before->x2, Word(&q->x0));
                Lumo_GteCopyPgxpSxy(&q->x1, &before->x3, Word(&q->x1));
            } else {
                Project({half, 0, 0, 0}, &before->x2);
                Project({int16_t(-half), 0, 0, 0}, &before->x3);
            }
        }
        // A point outside the depth range ends the ribbon, and quads linked so far stay. Leaving
        // by break rather than return still switches the effect mode off below.
        if (slot == kNoSlot) break;
        //! The quad before a point is linked only when a later point exists:
        //! the last quad is never drawn (one quad draws nothing).
        if (before && k < count)
            FieldFx_LinkBlendedPacket(FieldFx_OrderingEntry(previous_slot), before, FIELDFX_OPAQUE);
        // Kept for the next pass, so a quad is linked at the depth of its first point.
        previous_slot = slot;
    }
    Lumo_GteSetPgxpEffectMode(0);
}

void Geo_ClipAlternatingArcPoint(int amplitude, int period, int step)
{
    uint8_t *bg = Render_Background();
    if (!bg) return;
    // The background keeps its bounds as x min, x max, y min, y max.
    const int16_t bounds[4] = {-128, 128, -128, 128};
    std::memcpy(bg + BG_ORIGIN_BOUNDS, bounds, sizeof bounds);
    // The swing falls along a quarter cosine to 0 at step = period and changes sign with each
    // step: amplitude 8 and period 4 give -8, 7 and -5 for steps 0, 1 and 2.
    const int dy = div0(WrapMul(amplitude, rcos(div0(WrapMul(step, 1024), period))), 4096);
    Render_ClipPoint(0, step & 1 ? dy : -dy, 0);
}
