// Effect models: drawing state, texture scrolling, colour edits and the
// draw into the frame's ordering table.
#include "game/effects/fx_model.h"

#include "game/effects/fx_prim.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "lumo/libgpu.h"
#include "lumo/lumo_gte.h"
#include "lumo/pgxp.h"
#include "vq/bytes_le.h"

#include <algorithm>
#include <cstring>

// Draws small textured models into the frame's ordering table and edits their texture coordinates
// and colours in place. The setters leave texture page, CLUT, semi-transparency and depth bias in
// globals that DrawFace reads for each face, so they belong before FieldFx_ModelDraw; a texture
// scroll clears the bias, so a bias has to be set after it. Offsets found in the model data are
// checked against Reach before they are followed. Edits change the model itself and show in every
// later draw of that copy, unless the colours were saved first and are restored.
uint32_t g_FieldModelColorBackup[FIELDFX_COLOUR_BACKUP_WORDS];
uint16_t g_FieldFxModelTpage;
uint16_t g_FieldFxModelClut;
uint16_t g_FieldFxModelSemiTrans;
int16_t g_FieldFxModelDepthBias;

namespace
{

// A triangle is three 16-bit vertex offsets and three two-byte texture pairs (12 bytes), a quad
// four of each (16). A vertex is three 16-bit coordinates and the 16-bit offset of its colour word
// (8).
enum : uint32_t {
    kHeader = 16,
    kTriangle = 12,
    kQuad = 16,
    kVertex = 8,
    kRtpt = 0x280030,
    kRtps = 0x180001,
    kNclip = 0x1400006,
    kAvsz3 = 0x158002D,
    kOtz = 7,
    kMac0 = 24,
    // A model's offsets are 16-bit: nothing it names lies further out.
    kModelReach = 0x10000 + kQuad,
};

// Bytes readable from the model's first byte: the rest of the block it
// sits in, or the farthest its offsets can reach.
uint32_t Reach(const FieldFxModel *model)
{
    const auto *p = reinterpret_cast<const uint8_t *>(model);
    const uint8_t *blob = g_StartupResourceBlob, *end = blob + sizeof g_StartupResourceBlob;
    // A model 100 bytes before the blob's end gets 100; one far from the end gets kModelReach.
    if (p >= blob && p < end) return uint32_t(std::min<ptrdiff_t>(end - p, kModelReach));
    const uint8_t *pack = g_GameState.work_areas.room_pack;
    if (pack && p >= pack && p < pack + WORK_ROOM_PACK)
        return uint32_t(std::min<ptrdiff_t>(pack + WORK_ROOM_PACK - p, kModelReach));
    // In neither block no end is known, so only the range of the 16-bit offsets limits the reads.
    return kModelReach;
}

uint8_t *Bytes(const FieldFxModel *model)
{
    return reinterpret_cast<uint8_t *>(const_cast<FieldFxModel *>(model));
}

// The colour words, or null when the table runs past the model's reach.
uint8_t *Colours(const FieldFxModel *model)
{
    // The whole table must fit, so a cut-off table is refused rather than partly edited: 10
    // colours at offset 100 need a reach of 140.
    const uint64_t end = uint64_t(model->colours_at) + 4ull * model->colour_count;
    if (end > Reach(model)) return nullptr;
    return Bytes(model) + model->colours_at;
}

// Face groups in file order.
struct Group {
    int corners;
    bool gouraud;
    uint32_t count;
};

// Faces lie back to back without offsets of their own, so this order is what locates each group;
// changing it would misread the faces.
int Groups(const FieldFxModel *m, Group out[4])
{
    out[0] = {3, false, m->ft3_count};
    out[1] = {3, true, m->gt3_count};
    out[2] = {4, false, m->ft4_count};
    out[3] = {4, true, m->gt4_count};
    return 4;
}

uint32_t FaceBytes(int corners)
{
    return corners == 3 ? kTriangle : kQuad;
}

// Every texture coordinate word of every face that lies inside the reach.
template <typename F> void EachUv(FieldFxModel *model, F f)
{
    Group groups[4];
    const int n = Groups(model, groups);
    uint64_t at = kHeader;
    const uint32_t reach = Reach(model);
    for (int g = 0; g < n; ++g)
        for (uint32_t i = 0; i < groups[g].count; ++i, at += FaceBytes(groups[g].corners)) {
            // Ends the whole walk, not just this group, since later faces lie further out still.
            if (at + FaceBytes(groups[g].corners) > reach) return;
            // The texture pairs follow the vertex offsets: 6 bytes into a triangle, 8 into a quad.
            uint8_t *uv = Bytes(model) + at + 2 * groups[g].corners;
            for (int c = 0; c < groups[g].corners; ++c)
                f(uv + 2 * c);
        }
}

template <typename F> void EachColour(FieldFxModel *model, F f)
{
    uint8_t *c = Colours(model);
    if (!c) return;
    // The count is read once: a colour table laid over the header would
    // otherwise rewrite it while the loop runs.
    const uint32_t count = model->colour_count;
    for (uint32_t i = 0; i < count; ++i)
        f(c + 4 * i);
}

// The colour pointer refers into the model, so it shows the colours as last edited.
struct Corner {
    SVector v;
    const uint8_t *rgb;
};

// Vertex `offset` and its colour word; false when either lies past the reach.
bool ReadCorner(const FieldFxModel *model, uint32_t reach, uint16_t offset, Corner *out)
{
    if (uint32_t(offset) + kVertex > reach) return false;
    const uint8_t *v = Bytes(model) + offset;
    out->v = {int16_t(vq::ReadU16(v)), int16_t(vq::ReadU16(v + 2)), int16_t(vq::ReadU16(v + 4)), 0};
    // The colour is named by its byte offset from the model's start, not by an index into the
    // colour table.
    const uint16_t colour = vq::ReadU16(v + 6);
    if (uint32_t(colour) + 4 > reach) return false;
    out->rgb = Bytes(model) + colour;
    return true;
}

void SetV(int n, const SVector &v)
{
    // x goes in the low half and y in the high half; the uint16_t casts keep the sign bits of a
    // negative x out of y.
    Lumo_GteDataWrite(2 * n, int32_t(uint32_t(uint16_t(v.vx)) | uint32_t(uint16_t(v.vy)) << 16));
    Lumo_GteDataWrite(2 * n + 1, v.vz);
}

// Packet fill: per corner its screen-word address, colour word and texture
// word; the packet's code.
struct PacketView {
    void *packet;
    uint8_t *code;
    void *xy[4];
    uint8_t *rgb[4];
    uint8_t *uv[4];
    uint16_t *clut, *tpage;
    uint32_t bytes;
};

// The requires tests pick out the members a packet type has. A flat packet leaves rgb[1] to rgb[3]
// null, so the caller may write those for Gouraud packets only.
template <typename P> PacketView ViewOf(P *p, int corners, bool gouraud)
{
    PacketView v{};
    v.packet = p;
    v.code = &p->code;
    v.clut = &p->clut;
    v.tpage = &p->tpage;
    v.bytes = sizeof(P);
    v.xy[0] = &p->x0, v.xy[1] = &p->x1, v.xy[2] = &p->x2;
    v.uv[0] = &p->u0, v.uv[1] = &p->u1, v.uv[2] = &p->u2;
    v.rgb[0] = &p->r0;
    if constexpr (requires { p->x3; }) {
        v.xy[3] = &p->x3;
        v.uv[3] = &p->u3;
    }
    if constexpr (requires { p->r1; }) {
        v.rgb[1] = &p->r1, v.rgb[2] = &p->r2;
        if constexpr (requires { p->r3; }) v.rgb[3] = &p->r3;
    }
    (void)corners;
    (void)gouraud;
    return v;
}

// One face: culled, out of range or out of room draws nothing and takes
// nothing.
void DrawFace(const FieldFxModel *model, uint32_t reach, const uint8_t *face, const Group &g)
{
    Corner c[4];
    // All corners are read before the GTE or the packet memory is touched, so one bad offset drops
    // the face whole.
    for (int k = 0; k < g.corners; ++k)
        if (!ReadCorner(model, reach, vq::ReadU16(face + 2 * k), &c[k])) return;
    SetV(0, c[0].v);
    SetV(1, c[1].v);
    SetV(2, c[2].v);
    Lumo_GteCommand(kRtpt);
    Lumo_GteCommand(kNclip);
    // The signed area comes from the first three corners, for a quad too; zero or less means
    // edge-on or facing away.
    if (Lumo_GteDataRead(kMac0) <= 0) return;
    Lumo_GteCommand(kAvsz3);
    // Depth is also averaged over the first three corners only. With an OTZ of 5, a bias of -5
    // gives slot 0, and the face is dropped.
    const int32_t slot = Lumo_GteDataRead(kOtz) + g_FieldFxModelDepthBias;
    if (slot < 1 || slot >= FIELDFX_OT_ENTRIES) return;
    static const uint32_t kSizes[2][2] = {{sizeof(PolyFT3), sizeof(PolyGT3)},
                                          {sizeof(PolyFT4), sizeof(PolyGT4)}};
    // Packet memory is reserved only after the culling and depth tests, so a rejected face uses
    // none.
    const uint32_t bytes = kSizes[g.corners == 4][g.gouraud];
    void *raw = FieldFx_ReservePackets(bytes);
    if (!raw) return;
    PacketView p;
    if (g.corners == 3 && !g.gouraud) {
        SetPolyFT3(static_cast<PolyFT3 *>(raw));
        p = ViewOf(static_cast<PolyFT3 *>(raw), 3, false);
    } else if (g.corners == 3) {
        SetPolyGT3(static_cast<PolyGT3 *>(raw));
        p = ViewOf(static_cast<PolyGT3 *>(raw), 3, true);
    } else if (!g.gouraud) {
        SetPolyFT4(static_cast<PolyFT4 *>(raw));
        p = ViewOf(static_cast<PolyFT4 *>(raw), 4, false);
    } else {
        SetPolyGT4(static_cast<PolyGT4 *>(raw));
        p = ViewOf(static_cast<PolyGT4 *>(raw), 4, true);
    }
    // These three points must be stored before the fourth corner is projected, because RTPS pushes
    // the screen-point queue along.
    for (int k = 0; k < 3; ++k)
        Lumo_GteStoreSxyTo(12 + k, p.xy[k]);
    if (g.corners == 4) {
        SetV(0, c[3].v);
        Lumo_GteCommand(kRtps);
        // Register 14 holds the newest projected point.
        Lumo_GteStoreSxyTo(14, p.xy[3]);
    }
    // Has to follow the SetPoly call, which writes the code byte; bit 1 turns on
    // semi-transparency.
    if (g_FieldFxModelSemiTrans) *p.code = uint8_t(*p.code | 2);
    const uint8_t *uv = face + 2 * g.corners;
    for (int k = 0; k < g.corners; ++k) {
        p.uv[k][0] = uv[2 * k];
        p.uv[k][1] = uv[2 * k + 1];
        // Three bytes only: the fourth byte of the first colour word is the packet's code. A flat
        // face takes its first corner's colour.
        if (k == 0 || g.gouraud) std::memcpy(p.rgb[k], c[k].rgb, 3);
    }
    *p.clut = g_FieldFxModelClut;
    *p.tpage = g_FieldFxModelTpage;
    AddPrim(FieldFx_OrderingEntry(uint32_t(slot)), p.packet);
}

} // namespace

void FieldFx_ModelSetTexture(int tpage, int clut)
{
    g_FieldFxModelTpage = uint16_t(tpage);
    g_FieldFxModelClut = uint16_t(clut);
}

void FieldFx_ModelSetSemiTrans(int flag)
{
    g_FieldFxModelSemiTrans = uint16_t(flag);
}

void FieldFx_ModelSetDepthBias(int bias)
{
    g_FieldFxModelDepthBias = int16_t(bias);
}

void FieldFx_ModelScrollUv(FieldFxModel *model, int du, int dv)
{
    g_FieldFxModelDepthBias = 0;
    // The same pair twice in a row moves the texture once; the bias above is cleared even then.
    if (!model || (model->scroll_u == int16_t(du) && model->scroll_v == int16_t(dv))) return;
    model->scroll_u = int16_t(du);
    model->scroll_v = int16_t(dv);
    // Coordinates are bytes and wrap: 250 moved by 10 becomes 4.
    EachUv(model, [&](uint8_t *uv) {
        uv[0] = uint8_t(uint32_t(uv[0]) + uint32_t(du));
        uv[1] = uint8_t(uint32_t(uv[1]) + uint32_t(dv));
    });
}

int FieldFx_ModelSaveColors(const FieldFxModel *model, uint32_t *buffer)
{
    if (!model || !buffer || model->colour_count > FIELDFX_COLOUR_BACKUP_WORDS) return -1;
    const uint8_t *c = Colours(model);
    if (!c) return -1;
    // Whole words are copied, so the fourth byte of each colour is saved too.
    std::memcpy(buffer, c, 4u * model->colour_count);
    return 0;
}

int FieldFx_ModelRestoreColors(FieldFxModel *model, const uint32_t *buffer)
{
    // The length comes from the model, so the buffer must have been filled from a model with at
    // least as many colours.
    if (!model || !buffer || model->colour_count > FIELDFX_COLOUR_BACKUP_WORDS) return -1;
    uint8_t *c = Colours(model);
    if (!c) return -1;
    std::memcpy(c, buffer, 4u * model->colour_count);
    return 0;
}

void FieldFx_ModelScaleColors(FieldFxModel *model, int n)
{
    if (!model) return;
    // 128 keeps a channel as it is. For a channel of 200, n = 64 gives 12800 >> 7 = 100, and n =
    // 256 gives 51200, capped to 32767, which becomes 255.
    EachColour(model, [&](uint8_t *c) {
        for (int i = 0; i < 3; ++i)
            c[i] = uint8_t(std::min<int64_t>(int64_t(n) * c[i], 0x7FFF) >> 7);
    });
}

void FieldFx_ModelSetColors(FieldFxModel *model, int r, int g, int b)
{
    if (!model) return;
    EachColour(model, [&](uint8_t *c) {
        c[0] = uint8_t(r);
        c[1] = uint8_t(g);
        c[2] = uint8_t(b);
    });
}

void FieldFx_ModelShiftColors(FieldFxModel *model, int dr, int dg, int db)
{
    if (!model) return;
    const int d[3] = {dr, dg, db};
    // The 64-bit sum keeps a large delta from overflowing before the clamp.
    EachColour(model, [&](uint8_t *c) {
        for (int i = 0; i < 3; ++i)
            c[i] = uint8_t(std::clamp<int64_t>(int64_t(c[i]) + d[i], 0, 255));
    });
}

void FieldFx_ModelDraw(const FieldFxModel *model, const Matrix *matrix)
{
    const Matrix *view = g_GeomScroll.camera;
    if (!model || !matrix || !view) return;
    Matrix c{};
    // The GTE gets view x model, so model vertices go straight to view space.
    CompMatrix(view, matrix, &c);
    SetRotMatrix(&c);
    SetTransMatrix(&c);
    // The same product in floating point for the precise vertices. Both matrices hold 1.0 as 4096,
    // so a rotation term is divided by 4096 x 4096 = 16777216, and the moved translation, with one
    // such factor, by 4096.
    double m[9], t[3];
    for (int i = 0; i < 3; ++i) {
        double moved = 0;
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += double(view->m[i][k]) * double(matrix->m[k][j]);
            m[3 * i + j] = sum / 16777216.0;
            moved += double(view->m[i][j]) * double(matrix->t[j]);
        }
        t[i] = moved / 4096.0 + view->t[i];
    }
    Lumo_GteSetPgxpEffectMode(1);
    Lumo_GteSetPgxpMatrix(m, t);
    Group groups[4];
    const int n = Groups(model, groups);
    const uint32_t reach = Reach(model);
    uint64_t at = kHeader;
    for (int g = 0; g < n; ++g)
        for (uint32_t i = 0; i < groups[g].count; ++i, at += FaceBytes(groups[g].corners)) {
            // Leaves only this group, but later groups have faces at least as large and start at
            // the same place, so they draw nothing either.
            if (at + FaceBytes(groups[g].corners) > reach) break;
            DrawFace(model, reach, Bytes(model) + at, groups[g]);
        }
    // Mode and matrix are reset so that later drawing does not pick up this model's placement.
    Lumo_GteSetPgxpEffectMode(0);
    Lumo_GteClearPgxpMatrix();
}
