// Effect primitives: packet reservation, the blend rule, and the polygon
// elements (shape quads, star fans, ring bands, rotated triangles and quads,
// history trails, tiles, pulled sprites).
#include "game/effects/fx_prim.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_gte.h"
#include "game/effects/fx_math.h"
#include "game/render/geom_calls.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "lumo/lumo_gte.h"
#include "lumo/pgxp.h"

#include <cmath>
#include <cstring>

// Draws effect primitives by projecting small shapes with the GTE and writing GPU packets into the
// active draw slot's buffer. A draw function checks or reserves buffer space, sets up the GTE
// where it needs to, fills a packet, projects corners into it and links it into the ordering table
// by depth. Untextured packets are linked through FieldFx_LinkBlendedPacket, which may take a
// further packet for the blend rate; textured ones carry the rate in their page word. The packet
// offset, GTE registers and sprite parameters are shared state, so results must be read before the
// next projection replaces them.
FieldFxSpriteParams g_FieldFxSpriteParams;
const uint16_t g_FieldFxTpageSlots[16] = {0, 0, 1, 1, 1, 0, 0, 0, 2, 2, 3, 3, 3, 0, 0, 0};
// Indexed by shape. FieldFx_DrawShapeQuads reads this many rows of the vertex table, so a count
// must not exceed the rows filled in for that shape; the last two entries lie beyond the valid
// shapes.
const uint8_t g_FieldFxStripPacketCounts[8] = {1, 2, 2, 2, 2, 4, 0, 0};
// All quads of a shape get the same texture corners, so the order of the vertices decides
// mirroring. Shape 1's second quad runs from x 120 to 0 and shows the cell flipped left to right;
// shape 2's also runs from y 60 to -60, which turns the cell by half a turn.
const SVector g_FieldFxShapeVertexTable[FIELDFX_SHAPES][4][4] = {
    {{{-60, -60, 0, 0}, {60, -60, 0, 0}, {-60, 60, 0, 0}, {60, 60, 0, 0}}},
    {{{-120, -60, 0, 0}, {0, -60, 0, 0}, {-120, 60, 0, 0}, {0, 60, 0, 0}},
     {{120, -60, 0, 0}, {0, -60, 0, 0}, {120, 60, 0, 0}, {0, 60, 0, 0}}},
    {{{-120, -60, 0, 0}, {0, -60, 0, 0}, {-120, 60, 0, 0}, {0, 60, 0, 0}},
     {{120, 60, 0, 0}, {0, 60, 0, 0}, {120, -60, 0, 0}, {0, -60, 0, 0}}},
    {{{-60, -120, 0, 0}, {60, -120, 0, 0}, {-60, 0, 0, 0}, {60, 0, 0, 0}},
     {{-60, 120, 0, 0}, {60, 120, 0, 0}, {-60, 0, 0, 0}, {60, 0, 0, 0}}},
    {{{-60, -120, 0, 0}, {60, -120, 0, 0}, {-60, 0, 0, 0}, {60, 0, 0, 0}},
     {{60, 120, 0, 0}, {-60, 120, 0, 0}, {60, 0, 0, 0}, {-60, 0, 0, 0}}},
    {{{-120, -120, 0, 0}, {0, -120, 0, 0}, {-120, 0, 0, 0}, {0, 0, 0, 0}},
     {{120, -120, 0, 0}, {0, -120, 0, 0}, {120, 0, 0, 0}, {0, 0, 0, 0}},
     {{-120, 120, 0, 0}, {0, 120, 0, 0}, {-120, 0, 0, 0}, {0, 0, 0, 0}},
     {{120, 120, 0, 0}, {0, 120, 0, 0}, {120, 0, 0, 0}, {0, 0, 0, 0}}},
};

namespace
{

using namespace fxgte;

// kNoSlot lies above every ordering-table index, so it cannot be mistaken for a real entry.
enum : uint32_t {
    kModeBytes = sizeof(DrawTPage),
    kNoSlot = 0xFFFFFFFF,
};
// The space checks add up these sizes, and kModeBytes must match the draw-mode packet that
// FieldFx_LinkBlendedPacket reserves.
static_assert(sizeof(DrawTPage) == 24 && sizeof(PolyG3) == 40 && sizeof(PolyG4) == 48 &&
              sizeof(PolyFT4) == 56 && sizeof(PolyGT4) == 64);

// Any value but FIELDFX_OPAQUE blends; the users of the rate keep only its low two bits.
bool Blended(int blend)
{
    return blend != FIELDFX_OPAQUE;
}

// Extra bytes an untextured packet needs for its draw-mode packet.
uint32_t ModeBytes(int blend)
{
    // Must agree with FieldFx_LinkBlendedPacket: a caller that has checked for this many extra
    // bytes can count on the later draw-mode reservation to succeed.
    return Blended(blend) ? uint32_t(kModeBytes) : 0u;
}

// (intensity x channel) / 128 toward zero, low 8 bits kept.
uint8_t Scale(int intensity, uint8_t channel)
{
    // 128 is the neutral intensity: 64 x 200 / 128 gives 100. Results above 255 wrap instead of
    // saturating: 256 x 200 / 128 is 400, stored as 144.
    return uint8_t(div0(WrapMul(intensity, channel), 128));
}

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// A colour times intensity / 128; null is black, or grey with `grey`.
Rgb ScaledColour(const uint8_t *c, int intensity, bool grey = false)
{
    // The grey fallback takes the intensity itself as the channel value, low 8 bits, without the
    // division by 128.
    if (!c) {
        const uint8_t k = grey ? uint8_t(intensity) : 0;
        return {k, k, k};
    }
    return {Scale(intensity, c[0]), Scale(intensity, c[1]), Scale(intensity, c[2])};
}

// Scales an already scaled colour a second time; the trail uses it with weights from 128 down to
// 0.
Rgb Fade(Rgb c, int weight)
{
    return {Scale(weight, c.r), Scale(weight, c.g), Scale(weight, c.b)};
}

template <typename P> void PutRgb0(P *p, Rgb c)
{
    p->r0 = c.r, p->g0 = c.g, p->b0 = c.b;
}
template <typename P> void PutRgb1(P *p, Rgb c)
{
    p->r1 = c.r, p->g1 = c.g, p->b1 = c.b;
}
template <typename P> void PutRgb2(P *p, Rgb c)
{
    p->r2 = c.r, p->g2 = c.g, p->b2 = c.b;
}
template <typename P> void PutRgb3(P *p, Rgb c)
{
    p->r3 = c.r, p->g3 = c.g, p->b3 = c.b;
}

// The depth slot of the last projected point, or kNoSlot outside 0..4095.
uint32_t Slot(void)
{
    // The subtraction is unsigned, so a depth nearer than the offset wraps to a huge value and
    // fails the range test below. A depth of 4000 with offset 20 gives slot 980; a depth of 40
    // with offset 20 gives kNoSlot.
    const uint32_t slot =
        uint32_t(Lumo_GteDataRead(kSz3) / 4) - uint32_t(g_FieldFxSpriteParams.depth_offset);
    return slot < FIELDFX_OT_ENTRIES ? slot : kNoSlot;
}

// Reads what the last projection left in MAC0, so it has to be called before another point is
// projected. Callers treat zero as a reason not to draw.
bool DepthCueZero(void)
{
    return Lumo_GteDataRead(kMac0) == 0;
}

// The circle point (r cos a, r sin a, 0), each term toward zero.
SVector CirclePoint(int radius, int angle)
{
    // Angles count 4096 to the full turn and the sine and cosine are scaled by 4096, so radius 100
    // at angle 0 gives (100, 0, 0).
    return {int16_t(div0(WrapMul(radius, rcos(angle)), 4096)),
            int16_t(div0(WrapMul(radius, rsin(angle)), 4096)), 0, 0};
}

// Hands the exact circle point k of n to the precision geometry.
void FloatCirclePoint(void *at, int radius, int k, int n)
{
    // The packed x, y pair already stored in the packet is passed along with the exact point, so
    // this must run after the corner has been stored.
    int32_t sxy;
    std::memcpy(&sxy, at, sizeof sxy);
    // The angle comes from k / n directly, not from the rounded 4096-step angle: for k = 1, n = 5
    // the integer path uses 819 steps where the exact value is 819.2.
    const double a = 2.0 * M_PI * k / n;
    Lumo_GteProjectFloatVertex(at, sxy, radius * std::cos(a), radius * std::sin(a), 0.0);
}

void FloatCentre(void *at)
{
    int32_t sxy;
    std::memcpy(&sxy, at, sizeof sxy);
    Lumo_GteProjectFloatVertex(at, sxy, 0.0, 0.0, 0.0);
}

// kScreen applies only the element's own rotation; kWorld also multiplies by the camera's
// rotation. The position goes through the view in both cases.
enum class Orient { kScreen, kWorld };
enum class ScaleAt { kBeforeCamera, kAfterCamera };

// Loads the element matrix (steps 1-3 of the common pipeline): the view-space
// position as translation, the rotation from the angles, the scale, and the
// camera rotation for world-oriented elements. False without a view.
bool LoadElement(const SVector *position, const SVector *angles, Orient orient, int scale_x,
                 int scale_y, ScaleAt scale_at)
{
    // On failure nothing has been loaded and the precision effect mode is still off, so a caller
    // may return without EndElement.
    const Matrix *view = g_GeomScroll.camera;
    if (!view) return false;
    Matrix m{};
    // This also loads the view into the GTE, which the matrix loads at the end of the function
    // replace with the element's own.
    FieldFx_TransformTranslation(position, &m);
    SVector a = angles ? *angles : SVector{};
    // Callers use the pad word as an orientation flag; it is cleared in the copy so that it does
    // not reach the rotation, and the caller's vector stays as it was.
    a.pad = 0;
    // The view-space position is kept aside here and put back by TransMatrix once rotation and
    // scale are done.
    const Vector t = {m.t[0], m.t[1], m.t[2], 0};
    RotMatrixYXZ(&a, &m);
    const Vector s = {scale_x, scale_y, 4096, 0};
    if (scale_at == ScaleAt::kBeforeCamera) ScaleMatrix(&m, &s);
    if (orient == Orient::kWorld) {
        // MulRotMatrix multiplies by the rotation held in the GTE, so the view's rotation has to
        // be loaded first.
        SetRotMatrix(view);
        MulRotMatrix(&m);
    }
    if (scale_at == ScaleAt::kAfterCamera) ScaleMatrix(&m, &s);
    TransMatrix(&m, &t);
    SetRotMatrix(&m);
    SetTransMatrix(&m);
    // The mode stays on until EndElement, so every path after a successful LoadElement has to
    // reach that call.
    Lumo_GteSetPgxpEffectMode(1);
    return true;
}

void EndElement(void)
{
    Lumo_GteSetPgxpEffectMode(0);
}

void LoadView(void)
{
    // Without a camera the GTE keeps whatever matrix it held.
    if (!g_GeomScroll.camera) return;
    SetRotMatrix(g_GeomScroll.camera);
    SetTransMatrix(g_GeomScroll.camera);
}

// The page word of a textured packet and its code (semi-transparent when
// blending, the rate ORed into the page).
uint16_t TexturedPage(uint16_t page, int blend, uint8_t *code, uint8_t opaque_code)
{
    if (!Blended(blend)) {
        *code = opaque_code;
        return page;
    }
    *code = uint8_t(opaque_code | 2);
    // A textured packet carries its own blend rate, so it needs no draw-mode packet. The rate is
    // ORed in: rate 1 adds 0x20, and rate bits already set in the page stay set.
    return uint16_t(GetTPage(0, blend & 3, 0, 0) | page);
}

struct Cell {
    uint8_t u0, v0, u1, v1;
};

// Texture corners of a sprite cell (half-cell rule; palette shift on ask).
Cell CellCorners(int cell, bool palette_shift)
{
    const FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    // Cells are numbered 16 to a row in steps of 16 texels. Cell 42 is column 10, row 2, so it
    // starts at (160, 32), or at (32, 64) under the half-cell rule.
    int u = (cell & 15) * 16, v = ((cell & 0xFFFF) / 16) * 16;
    if (sp.half_cell && (cell & 8)) {
        u -= 128;
        v += 32;
    }
    if (palette_shift && sp.palette == 4 && g_FieldFxAltPaletteFlag != 0) v += 96;
    // The far corner is the last texel inside the cell, hence the minus 1: u 32 with width 32 ends
    // at 63. Coordinates are cut to 8 bits.
    return {uint8_t(u), uint8_t(v), uint8_t(u + sp.cell_width - 1),
            uint8_t(v + sp.cell_height - 1)};
}

// Corner order is left-top, right-top, left-bottom, right-bottom, matching the order in which the
// quads' vertices are projected.
void PutCell(PolyFT4 *p, const Cell &c)
{
    p->u0 = c.u0, p->v0 = c.v0;
    p->u1 = c.u1, p->v1 = c.v0;
    p->u2 = c.u0, p->v2 = c.v1;
    p->u3 = c.u1, p->v3 = c.v1;
}

} // namespace

// --- Packets and linking ---

int FieldFx_PacketsFit(uint64_t bytes)
{
    const GameWorkAreas &w = g_GameState.work_areas;
    // Both the buffer and the ordering table must exist, so a caller that passes this check gets a
    // non-null entry for any slot in range.
    if (!w.effect_packets[g_ActiveDrawSlot & 1] || !w.ordering_tables[g_ActiveDrawSlot & 1])
        return 0;
    // The offset is tested first so that the subtraction cannot wrap. At offset 57304, 40 bytes
    // remain: a PolyG3 of 40 fits, a PolyG4 of 48 does not.
    return g_DrawPacketOffset <= FIELDFX_PACKET_BYTES &&
           bytes <= uint64_t(FIELDFX_PACKET_BYTES - g_DrawPacketOffset);
}

void *FieldFx_ReservePackets(uint32_t bytes)
{
    if (!FieldFx_PacketsFit(bytes)) return nullptr;
    uint8_t *p = g_GameState.work_areas.effect_packets[g_ActiveDrawSlot & 1] + g_DrawPacketOffset;
    // Space is only ever taken here, never given back, so a packet that ends up unlinked still
    // uses its bytes.
    g_DrawPacketOffset += bytes;
    return p;
}

PrimTag *FieldFx_OrderingEntry(uint32_t slot)
{
    PrimTag *table = g_GameState.work_areas.ordering_tables[g_ActiveDrawSlot & 1];
    if (!table || slot >= FIELDFX_OT_ENTRIES) return nullptr;
    return &table[slot];
}

int FieldFx_LinkBlendedPacket(PrimTag *entry, void *packet, int blend)
{
    // A null entry is refused before any reservation, so nothing is taken for it.
    if (!entry) return -1;
    if (!Blended(blend)) {
        if (packet) AddPrim(entry, packet);
        return 0;
    }
    // The mode packet is reserved before the packet is touched, so a full buffer leaves both the
    // packet and the table unchanged.
    auto *mode = static_cast<DrawTPage *>(FieldFx_ReservePackets(kModeBytes));
    if (!mode) return -1;
    SetDrawTPage(mode, 0, 1, GetTPage(0, blend & 3, 0, 0));
    if (packet) {
        SetSemiTrans(packet, 1);
        AddPrim(entry, packet);
    }
    // AddPrim inserts at the front of the entry's list, so what is linked last is processed first.
    // The mode must therefore follow the packet here to take effect before it is drawn.
    AddPrim(entry, mode);
    return 0;
}

// --- Textures and the view ---

void FieldFx_UploadEffectImage(int n)
{
    const int image = n != 0 ? 1 : 0;
    // Each image is 64 x 256 pixels; one that would run past the start-up
    // block is left out rather than read beyond it.
    const auto *at = static_cast<const uint8_t *>(g_GameState.startup_tables[image]);
    const size_t bytes = 64 * 256 * 2;
    // The lower bound is tested first, so the pointer difference is not negative when it is
    // converted to size_t. The image needs 32768 bytes from its start.
    if (at && at >= g_StartupResourceBlob &&
        size_t(at - g_StartupResourceBlob) + bytes <= sizeof g_StartupResourceBlob) {
        const Rect r = {896, 256, 64, 256};
        LoadImage(&r, reinterpret_cast<const uint16_t *>(at));
    }
    // Recorded even when the image was left out, so FieldFx_EnsureEffectTexturePage does not try
    // again for the same n.
    g_FieldFxLoadedTexturePage = uint16_t(n);
}

void FieldFx_EnsureEffectTexturePage(int n)
{
    if (g_FieldFxLoadedTexturePage == uint16_t(n)) return;
    FieldFx_UploadEffectImage(n);
}

void FieldFx_TransformTranslation(const SVector *position, Matrix *m)
{
    LoadView();
    // Without a camera neither the GTE nor m is changed.
    if (!g_GeomScroll.camera) return;
    Vector v{};
    int32_t flag = 0;
    RotTrans(position, &v, &flag);
    // Control registers 5 to 7 hold the GTE translation. The rotation stays the view's, and the
    // position becomes the origin for the points projected next.
    Lumo_GteCtrlWrite(5, v.vx);
    Lumo_GteCtrlWrite(6, v.vy);
    Lumo_GteCtrlWrite(7, v.vz);
    if (m) {
        m->t[0] = v.vx;
        m->t[1] = v.vy;
        m->t[2] = v.vz;
    }
}

// --- Polygon elements ---

void FieldFx_DrawShapeQuads(const SVector *position, const SVector *angles, int scale_x,
                            int scale_y, int cell, int clut, int blend, int intensity,
                            const uint8_t *colour)
{
    const FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    if (sp.shape >= FIELDFX_SHAPES) return;
    const int quads = g_FieldFxStripPacketCounts[sp.shape];
    // Tested before the reservation so that a missing view takes no packet space.
    if (!g_GeomScroll.camera) return;
    auto *p = static_cast<PolyFT4 *>(FieldFx_ReservePackets(quads * sizeof(PolyFT4)));
    if (!p) return;
    uint8_t code;
    const uint16_t page = TexturedPage(sp.tpage, blend, &code, 0x2C);
    const Rgb c = ScaledColour(colour, intensity, true);
    const Cell uv = CellCorners(cell, true);
    // Only a pad of exactly 1 selects world orientation here; the star fan and ring band accept
    // any non-zero pad.
    const Orient orient = angles && angles->pad == 1 ? Orient::kWorld : Orient::kScreen;
    // The table is drawn for a 16-pixel cell, so a 32-pixel cell doubles the scale. The division
    // is an integer one, and a cell size below 16 gives scale 0.
    if (!LoadElement(position, angles, orient, WrapMul(scale_x, sp.cell_width / 16),
                     WrapMul(scale_y, sp.cell_height / 16), ScaleAt::kBeforeCamera))
        return;
    for (int q = 0; q < quads; ++q, ++p) {
        const SVector *v = g_FieldFxShapeVertexTable[sp.shape][q];
        SetPolyFT4(p);
        p->code = code;
        PutRgb0(p, c);
        PutCell(p, uv);
        p->clut = uint16_t(clut);
        p->tpage = page;
        Rtpt(v[0], v[1], v[2]);
        Store3(&p->x0, &p->x1, &p->x2);
        // Ends the whole shape, not just this quad; quads linked earlier stay linked.
        if (DepthCueZero()) break;
        // Taken before the fourth corner is projected, so the quad is sorted by its third vertex.
        // An out-of-range slot skips only this quad.
        const uint32_t slot = Slot();
        Rtps(v[3]);
        Lumo_GteStoreSxyTo(kSxy2, &p->x3);
        if (slot != kNoSlot) AddPrim(FieldFx_OrderingEntry(slot), p);
    }
    EndElement();
}

void FieldFx_DrawStarFan(const SVector *position, int radius_a, int radius_b, int count,
                         const SVector *angles, int scale_x, int scale_y, const uint8_t *centre,
                         const uint8_t *rim, int intensity, int blend)
{
    if (count < 4) return;
    // Counts the triangles and their draw-mode packets together, so the fan is refused before
    // anything is taken. Eight blended triangles need 8 x (40 + 24) = 512 bytes.
    const uint64_t each = sizeof(PolyG3), bytes = uint64_t(count) * (each + ModeBytes(blend));
    if (!FieldFx_PacketsFit(bytes)) return;
    const Orient orient = angles && angles->pad != 0 ? Orient::kWorld : Orient::kScreen;
    if (!LoadElement(position, angles, orient, scale_x, scale_y, ScaleAt::kBeforeCamera)) return;
    auto *p = static_cast<PolyG3 *>(FieldFx_ReservePackets(uint32_t(count * each)));
    const Rgb cc = ScaledColour(centre, intensity), rc = ScaledColour(rim, intensity);
    const SVector origin{};
    // Even rim points lie at radius a, odd ones at radius b. With 8 triangles, point 8 is even and
    // lies at a full turn, where it meets point 0.
    auto radius = [&](int k) { return k % 2 == 0 ? radius_a : radius_b; };
    SVector from = CirclePoint(radius_a, 0);
    for (int k = 0; k < count; ++k, ++p) {
        const SVector to = CirclePoint(radius(k + 1), (k + 1) * 4096 / count);
        SetPolyG3(p);
        PutRgb0(p, cc);
        PutRgb1(p, rc);
        PutRgb2(p, rc);
        Rtpt(origin, from, to);
        Store3(&p->x0, &p->x1, &p->x2);
        FloatCentre(&p->x0);
        FloatCirclePoint(&p->x1, radius(k), k, count);
        FloatCirclePoint(&p->x2, radius(k + 1), k + 1, count);
        const uint32_t slot = Slot();
        // The first triangle outside the depth range ends the fan; those already linked remain.
        if (slot == kNoSlot) break;
        FieldFx_LinkBlendedPacket(FieldFx_OrderingEntry(slot), p, blend);
        // The end point is reused as the next start, so neighbouring triangles share exactly the
        // same rim vertex.
        from = to;
    }
    EndElement();
}

void FieldFx_DrawRingBand(const SVector *position, int radius_a, int radius_b, int count,
                          const SVector *angles, int scale_x, int scale_y, const uint8_t *colour_a,
                          const uint8_t *colour_b, int intensity, int blend)
{
    if (count < 4) return;
    const uint64_t each = sizeof(PolyG4), bytes = uint64_t(count) * (each + ModeBytes(blend));
    if (!FieldFx_PacketsFit(bytes)) return;
    const Orient orient = angles && angles->pad != 0 ? Orient::kWorld : Orient::kScreen;
    if (!LoadElement(position, angles, orient, scale_x, scale_y, ScaleAt::kAfterCamera)) return;
    auto *p = static_cast<PolyG4 *>(FieldFx_ReservePackets(uint32_t(count * each)));
    const Rgb ca = ScaledColour(colour_a, intensity), cb = ScaledColour(colour_b, intensity);
    for (int k = 0; k < count; ++k, ++p) {
        // Both angles are derived from k instead of being accumulated, so rounding does not build
        // up and one quad's end is the next one's start. With 5 quads the steps are 0, 819, 1638,
        // 2457, 3276 and 4096.
        const int a0 = k * 4096 / count, a1 = (k + 1) * 4096 / count;
        SetPolyG4(p);
        PutRgb0(p, cb);
        PutRgb1(p, cb);
        PutRgb2(p, ca);
        PutRgb3(p, ca);
        Rtpt(CirclePoint(radius_b, a0), CirclePoint(radius_b, a1), CirclePoint(radius_a, a0));
        Store3(&p->x0, &p->x1, &p->x2);
        // Read before the fourth corner replaces the depth; the quad is sorted by its third
        // vertex, on circle a.
        const uint32_t slot = Slot();
        Rtps(CirclePoint(radius_a, a1));
        Lumo_GteStoreSxyTo(kSxy2, &p->x3);
        FloatCirclePoint(&p->x0, radius_b, k, count);
        FloatCirclePoint(&p->x1, radius_b, k + 1, count);
        FloatCirclePoint(&p->x2, radius_a, k, count);
        FloatCirclePoint(&p->x3, radius_a, k + 1, count);
        if (slot == kNoSlot) break;
        FieldFx_LinkBlendedPacket(FieldFx_OrderingEntry(slot), p, blend);
    }
    EndElement();
}

void FieldFx_DrawRotatedTriangle(const SVector *position, const SVector *angles, int length,
                                 int width, const uint8_t *c0, const uint8_t *c1, const uint8_t *c2,
                                 int intensity, int blend)
{
    // Covers the triangle and its draw-mode packet, so the reservations that follow do not need
    // their own checks.
    if (!FieldFx_PacketsFit(sizeof(PolyG3) + ModeBytes(blend))) return;
    if (!LoadElement(position, angles, Orient::kWorld, 4096, 4096, ScaleAt::kBeforeCamera)) return;
    auto *p = static_cast<PolyG3 *>(FieldFx_ReservePackets(sizeof(PolyG3)));
    SetPolyG3(p);
    PutRgb0(p, ScaledColour(c0, intensity));
    PutRgb1(p, ScaledColour(c1, intensity));
    PutRgb2(p, ScaledColour(c2, intensity));
    // Halving rounds toward zero, so an odd width loses one unit: 5 gives corners at -2 and 2. The
    // apex, coloured c0, is at the origin and the base lies at z = length.
    const int16_t half = int16_t(div0(width, 2)), z = int16_t(length);
    Rtpt({0, 0, 0, 0}, {int16_t(-half), 0, z, 0}, {half, 0, z, 0});
    Store3(&p->x0, &p->x1, &p->x2);
    const uint32_t slot = Slot();
    if (!DepthCueZero() && slot != kNoSlot)
        FieldFx_LinkBlendedPacket(FieldFx_OrderingEntry(slot), p, blend);
    EndElement();
}

void FieldFx_DrawRotatedQuad(const SVector *position, const SVector *angles, int length, int width,
                             int u, int v, int cell_w, int cell_h, int clut, const uint8_t *c0,
                             const uint8_t *c1, int intensity, int blend)
{
    if (!g_GeomScroll.camera) return;
    auto *p = static_cast<PolyGT4 *>(FieldFx_ReservePackets(sizeof(PolyGT4)));
    if (!p) return;
    if (!LoadElement(position, angles, Orient::kWorld, 4096, 4096, ScaleAt::kBeforeCamera)) return;
    const int16_t level = int16_t(intensity); // only the low 16 bits count
    const Rgb near = ScaledColour(c0, level), far = ScaledColour(c1, level);
    SetPolyGT4(p);
    uint8_t code;
    p->tpage = TexturedPage(g_FieldFxSpriteParams.tpage, blend, &code, 0x3C);
    p->code = code;
    p->clut = uint16_t(clut);
    PutRgb0(p, near);
    PutRgb1(p, near);
    PutRgb2(p, far);
    PutRgb3(p, far);
    const uint8_t u0 = uint8_t(u), v0 = uint8_t(v), u1 = uint8_t(WrapSub(WrapAdd(u, cell_w), 1)),
                  v1 = uint8_t(WrapSub(WrapAdd(v, cell_h), 1));
    // The cell lies on its side compared with PutCell: u runs along the length and v across the
    // width, because vertices 0 and 1 are the two ends of the near edge.
    p->u0 = u0, p->v0 = v0;
    p->u1 = u0, p->v1 = v1;
    p->u2 = u1, p->v2 = v0;
    p->u3 = u1, p->v3 = v1;
    const int16_t half = int16_t(div0(width, 2)), z = int16_t(length);
    Rtpt({int16_t(-half), 0, 0, 0}, {half, 0, 0, 0}, {int16_t(-half), 0, z, 0});
    Store3(&p->x0, &p->x1, &p->x2);
    // Depth and MAC0 both belong to the first three corners and have to be read before the fourth
    // is projected.
    const bool cue_zero = DepthCueZero();
    const uint32_t slot = Slot();
    Rtps({half, 0, z, 0});
    Lumo_GteStoreSxyTo(kSxy2, &p->x3);
    if (!cue_zero && slot != kNoSlot) AddPrim(FieldFx_OrderingEntry(slot), p);
    EndElement();
}

void FieldFx_DrawHistoryTrail(const SVector *head, const SVector *tail, int count,
                              const uint8_t *head_colour, const uint8_t *tail_colour, int intensity,
                              FieldFxTrailEntry *history, int blend)
{
    if (count <= 0 || !history) return;
    // Clearing the pads marks entries 0 to count - 1000 as invalid: 1004 clears entries 0 to 4.
    if (count > 999) {
        for (int i = 0; i < count - 999; ++i)
            history[i].head.pad = history[i].tail.pad = 0;
        return;
    }
    // Copies from the old end so that no entry is overwritten before it has moved. It writes
    // history[count], so the caller's array needs count + 1 entries.
    for (int i = count; i > 0; --i)
        history[i] = history[i - 1];
    // If either point is null, entry 0 keeps its old pair, which entry 1 now holds as well.
    if (head && tail) {
        history[0].head = *head;
        history[0].tail = *tail;
        history[0].head.pad = history[0].tail.pad = 1;
    }
    // Checked only after the shift, so the history keeps advancing on frames where the trail
    // cannot be drawn.
    const uint64_t bytes = uint64_t(count) * (sizeof(PolyG4) + ModeBytes(blend));
    if (!FieldFx_PacketsFit(bytes) || !g_GeomScroll.camera) return;
    const Rgb hc = ScaledColour(head_colour, intensity), tc = ScaledColour(tail_colour, intensity);
    LoadView();
    Lumo_GteSetPgxpEffectMode(1);
    auto *p = static_cast<PolyG4 *>(FieldFx_ReservePackets(uint32_t(count * sizeof(PolyG4))));
    for (int i = 0; i < count; ++i, ++p) {
        const FieldFxTrailEntry &a = history[i], &b = history[i + 1];
        // A quad needs both points of two neighbouring entries. A gap is skipped and its reserved
        // packet stays unused, while older valid pairs are still drawn.
        if (!(a.head.pad && a.tail.pad && b.head.pad && b.tail.pad)) continue;
        // The weight falls linearly to 0 at the oldest edge. With count 4 the edges are 128, 96,
        // 64, 32 and 0, and one quad's far weight equals the next one's near weight, so the fade
        // has no steps.
        const int wa = 128 - (i * 128) / count, wb = 128 - ((i + 1) * 128) / count;
        SetPolyG4(p);
        PutRgb0(p, Fade(hc, wa));
        PutRgb1(p, Fade(tc, wa));
        PutRgb2(p, Fade(hc, wb));
        PutRgb3(p, Fade(tc, wb));
        Rtpt(a.head, a.tail, b.head);
        Store3(&p->x0, &p->x1, &p->x2);
        if (DepthCueZero()) break;
        const uint32_t slot = Slot();
        if (slot == kNoSlot) break;
        Rtps(b.tail);
        Lumo_GteStoreSxyTo(kSxy2, &p->x3);
        FieldFx_LinkBlendedPacket(FieldFx_OrderingEntry(slot), p, blend);
    }
    EndElement();
}

// --- Tiles ---

void FieldFx_DrawScreenTint(const uint8_t *colour, int intensity, int slot, int blend)
{
    // A negative slot becomes a large unsigned value and yields a null entry, so nothing is drawn
    // or taken.
    PrimTag *entry = FieldFx_OrderingEntry(uint32_t(slot));
    if (!entry || !FieldFx_PacketsFit(sizeof(Tile) + ModeBytes(blend))) return;
    auto *t = static_cast<Tile *>(FieldFx_ReservePackets(sizeof(Tile)));
    SetTile(t);
    PutRgb0(t, ScaledColour(colour, intensity));
    t->x0 = 0, t->y0 = 0, t->w = 320, t->h = 240;
    FieldFx_LinkBlendedPacket(entry, t, blend);
}

namespace
{

// The point (and its halo) at the projected point, GTE as loaded.
void DrawPoint(const SVector *point, const uint8_t *colour, int intensity, int blend,
               int halo_blend, bool halo)
{
    // Sums the point, its halo and their draw-mode packets, so the two are drawn together or not
    // at all.
    const uint64_t bytes =
        sizeof(Tile1) + ModeBytes(blend) + (halo ? sizeof(Tile) + ModeBytes(halo_blend) : 0);
    if (!point || !FieldFx_PacketsFit(bytes)) return;
    Rtps(*point);
    const uint32_t slot = Slot();
    auto *dot = static_cast<Tile1 *>(FieldFx_ReservePackets(sizeof(Tile1)));
    SetTile1(dot);
    const Rgb c = ScaledColour(colour, intensity);
    PutRgb0(dot, c);
    Lumo_GteStoreSxyTo(kSxy2, &dot->x0);
    Tile *ring = nullptr;
    if (halo) {
        ring = static_cast<Tile *>(FieldFx_ReservePackets(sizeof(Tile)));
        SetTile(ring);
        PutRgb0(ring,
                Rgb{uint8_t((c.r / 4) & 63), uint8_t((c.g / 4) & 63), uint8_t((c.b / 4) & 63)});
        // One pixel up and left centres the 3x3 tile on the point: a dot at (100, 50) gets a halo
        // over 99..101 by 49..51. It needs the dot's stored position.
        ring->x0 = int16_t(dot->x0 - 1), ring->y0 = int16_t(dot->y0 - 1);
        ring->w = 3, ring->h = 3;
    }
    if (slot == kNoSlot) return;
    PrimTag *entry = FieldFx_OrderingEntry(slot);
    FieldFx_LinkBlendedPacket(entry, dot, blend);
    // Linked after the dot and so processed before it, which leaves the dot on top of its halo.
    if (ring) FieldFx_LinkBlendedPacket(entry, ring, halo_blend);
}

} // namespace

void FieldFx_DrawHaloedPoint(const SVector *point, const uint8_t *colour, int intensity, int blend)
{
    DrawPoint(point, colour, intensity, blend, blend, true);
}

void FieldFx_DrawPointTile(const SVector *point, const uint8_t *colour, int intensity, int blend)
{
    DrawPoint(point, colour, intensity, blend, blend, false);
}

void FieldFx_DrawOrbitPoint(int radius, int angle, const uint8_t *colour, int intensity)
{
    Matrix m{};
    // 4096 is 1.0 in the matrix, so the rotation starts from identity.
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096;
    RotMatrixZ(angle, &m);
    // Replaces only the rotation. The translation the caller loaded places the orbit's centre, and
    // the caller's rotation is not restored afterwards.
    SetRotMatrix(&m);
    const SVector at = {int16_t(radius), 0, 0, 0};
    DrawPoint(&at, colour, intensity, 1, 1, true);
}

void FieldFx_DrawPulledSprite(const SVector *position, int scale_x, int scale_y, int cell, int clut,
                              int blend, int intensity, const uint8_t *colour, int pull)
{
    const FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    if (!position || !g_GeomScroll.camera) return;
    auto *p = static_cast<PolyFT4 *>(FieldFx_ReservePackets(sizeof(PolyFT4)));
    if (!p) return;
    LoadView();
    Lumo_GteSetPgxpEffectMode(1);
    Rtps(*position);
    uint32_t slot = Slot();
    // A pulled sprite is sorted at this fixed entry, whatever its depth; only an unpulled one uses
    // the projected slot.
    if (pull != 0) slot = 14;
    const int32_t sxy = Lumo_GteDataRead(kSxy2);
    float fx = 0, fy = 0, fw = 0;
    // Has to follow the projection directly, as it fetches the precise form of the last vertex.
    const bool precise = Lumo_GteGetLastPgxpVertex(&fx, &fy, &fw) != 0;
    const SVector screen = {int16_t(sxy), int16_t(sxy >> 16), 0, 0}, centre = {160, 120, 0, 0};
    const int32_t w = WrapMul(2, pull);
    SVector c{};
    // Weights out of 4096 blend the point with the screen centre. Pull 512 gives 3072 and 1024,
    // moving (80, 40) to (100, 60); pull 2048 lands exactly on the centre.
    LoadAverageShort12(&screen, &centre, WrapSub(4096, w), w, &c);
    // Half the sprite's width: dividing by 8192 covers both the 4096 scale unit and the halving,
    // so scale 4096 with a 32-pixel cell gives 16.
    const int hx = div0(WrapMul(scale_x, sp.cell_width), 8192);
    const int hy = div0(WrapMul(scale_y, sp.cell_height), 8192);
    SetPolyFT4(p);
    uint8_t code;
    p->tpage = TexturedPage(sp.tpage, blend, &code, 0x2C);
    p->code = code;
    p->clut = uint16_t(clut);
    PutRgb0(p, ScaledColour(colour, intensity, true));
    PutCell(p, CellCorners(cell, false));
    int16_t *corners[4][2] = {
        {&p->x0, &p->y0}, {&p->x1, &p->y1}, {&p->x2, &p->y2}, {&p->x3, &p->y3}};
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k picks the right side and bit 1 the bottom, the same corner order as PutCell.
        const int dx = k & 1 ? hx : -hx, dy = k & 2 ? hy : -hy;
        *corners[k][0] = int16_t(c.vx + dx);
        *corners[k][1] = int16_t(c.vy + dy);
        if (precise) {
            const double t = double(w) / 4096.0;
            int32_t word;
            // The packed pair is read back after both coordinates are written, so the precise
            // position is stored with the final corner value.
            std::memcpy(&word, corners[k][0], sizeof word);
            Lumo_GteStorePgxpVertex(corners[k][0], word, float(fx + (160.0 - fx) * t + dx),
                                    float(fy + (120.0 - fy) * t + dy), fw);
        }
    }
    if (slot != kNoSlot) AddPrim(FieldFx_OrderingEntry(slot), p);
    EndElement();
}
