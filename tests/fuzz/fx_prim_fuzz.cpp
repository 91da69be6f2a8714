// The effect primitives on hostile parameters: any camera, positions,
// angles, radii, counts, scales, colours, blends, depth offsets and a packet
// buffer filled to any point. After every element the packet offset stays
// inside the buffer and every linked packet lies wholly inside it.
#include "game/effects/field_fx.h"
#include "game/effects/fx_model.h"
#include "game/effects/fx_prim.h"
#include "tests/fuzz/fx_fuzz_input.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "lumo/libgte.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

using namespace fxfuzz;

// Each read moves the shared input cursor, so the order of these statements decides which of the
// seven bytes lands in which field.
SVector Vec(void)
{
    SVector v;
    v.vx = S16();
    v.vy = S16();
    v.vz = S16();
    v.pad = int16_t(Byte() & 1);
    return v;
}

// Half of the byte values give FIELDFX_OPAQUE; 0 to 127 pass through unchanged as the blend.
int Blend(void)
{
    const uint8_t b = Byte();
    return b >= 128 ? int(FIELDFX_OPAQUE) : int(b);
}

PrimTag s_ot[2][FIELDFX_OT_ENTRIES];
alignas(8) uint8_t s_packets[2][FIELDFX_PACKET_BYTES];
Matrix s_camera;
int32_t s_projection = 512;
// Sized to the `% 1100` in DrawOne, so a trail count of at most 1099 stays inside the array.
FieldFxTrailEntry s_trail[1100];
SVector s_points[64];
uint8_t s_colours[3][3];

// Two bits pick a shared buffer, or null for 3. Colours of one element that pick the same buffer
// alias each other, and all of them then show the bytes read last.
const uint8_t *Colour(void)
{
    const uint8_t pick = Byte() & 3;
    if (pick == 3) return nullptr;
    for (uint8_t &c : s_colours[pick])
        c = Byte();
    return s_colours[pick];
}

// A model made of the next bytes, placed anywhere in the start-up block
// (up against its end too), scrolled, recoloured and drawn.
void DrawModel(const int32_t v[9])
{
    const size_t want = uint16_t(S16()) % 2048, at = uint16_t(S16()) % sizeof g_StartupResourceBlob;
    // The copy is cut to the input left and to the room before the end of the block: with 100
    // bytes left and 500 wanted, at most 100 are copied.
    const size_t n = std::min({want, g_left, sizeof g_StartupResourceBlob - at});
    std::memcpy(g_StartupResourceBlob + at, g_in, n);
    g_in += n;
    g_left -= n;
    // A header that would cross the end of the block is skipped, though its bytes stay consumed.
    // Rounding an odd `at` down to even below only adds room, so the check still holds.
    if (sizeof g_StartupResourceBlob - at < sizeof(FieldFxModel)) return;
    auto *model = reinterpret_cast<FieldFxModel *>(g_StartupResourceBlob + (at & ~size_t(1)));
    Matrix m{};
    for (int i = 0; i < 3; ++i) {
        // One 32-bit value fills two columns, low half first: 0x00020001 gives 1 and 2.
        m.m[i][0] = int16_t(v[i]);
        m.m[i][1] = int16_t(v[i] >> 16);
        m.m[i][2] = int16_t(v[3 + i]);
        m.t[i] = v[6 + i];
    }
    FieldFx_ModelSetTexture(v[0], v[1]);
    FieldFx_ModelSetSemiTrans(v[2] & 1);
    FieldFx_ModelScrollUv(model, v[3], v[4]);
    FieldFx_ModelSetDepthBias(v[5]);
    // The backup must be taken before the colours are scaled and shifted, since the restore at the
    // end reads it back.
    FieldFx_ModelSaveColors(model, g_FieldModelColorBackup);
    FieldFx_ModelScaleColors(model, v[6]);
    FieldFx_ModelShiftColors(model, v[7], v[8], v[0]);
    FieldFx_ModelDraw(model, &m);
    FieldFx_ModelSetColors(model, v[1], v[2], v[3]);
    FieldFx_ModelRestoreColors(model, g_FieldModelColorBackup);
}

// One element; its parameters are read first, in a fixed order.
void DrawOne(void)
{
    // Everything is read before the switch, used or not, so only the model case takes further
    // bytes for its own kind.
    const SVector at = Vec(), angles = Vec(), tail = Vec();
    const SVector *a = Byte() & 1 ? &angles : nullptr;
    // Kinds run from 0 to 14, with 14 falling to the default case. `count` is a full byte here and
    // each case reduces it to its own range.
    const int kind = Byte() % 15, count = Byte(), blend = Blend(), flag = Byte() & 1;
    const uint16_t long_count = uint16_t(uint16_t(S16()) % 1100);
    int32_t v[9];
    for (int32_t &x : v)
        x = Arg();
    const uint8_t *c0 = Colour(), *c1 = Colour(), *c2 = Colour();
    switch (kind) {
    case 0:
        g_FieldFxSpriteParams.shape = uint16_t(count % 8);
        FieldFx_DrawShapeQuads(&at, a, v[0], v[1], v[2], v[3], blend, v[4], c0);
        break;
    case 1:
        FieldFx_DrawStarFan(&at, v[0], v[1], count % 40, a, v[2], v[3], c0, c1, v[4], blend);
        break;
    case 2:
        FieldFx_DrawRingBand(&at, v[0], v[1], count % 40, a, v[2], v[3], c0, c1, v[4], blend);
        break;
    case 3:
        FieldFx_DrawRotatedTriangle(&at, &angles, v[0], v[1], c0, c1, c2, v[2], blend);
        break;
    case 4:
        FieldFx_DrawRotatedQuad(&at, &angles, v[0], v[1], v[2], v[3], v[4], v[5], v[6], c0, c1,
                                v[7], blend);
        break;
    case 5:
        FieldFx_DrawHistoryTrail(flag ? &at : nullptr, &tail, long_count, c0, c1, v[0], s_trail,
                                 blend);
        break;
    case 6:
        FieldFx_DrawScreenTint(c0, v[0], v[1], blend);
        break;
    case 7:
        // The draw call does not take `at`, which goes only to the translation call before it;
        // `angles` is reused here as the drawn point.
        FieldFx_TransformTranslation(&at, nullptr);
        FieldFx_DrawHaloedPoint(&angles, c0, v[0], blend);
        break;
    case 8:
        FieldFx_TransformTranslation(&at, nullptr);
        FieldFx_DrawPointTile(&angles, c0, v[0], blend);
        break;
    case 9:
        FieldFx_TransformTranslation(&at, nullptr);
        FieldFx_DrawOrbitPoint(v[0], v[1], c0, v[2]);
        break;
    case 10:
        FieldFx_DrawPulledSprite(&at, v[0], v[1], v[2], v[3], blend, v[4], c0, v[5]);
        break;
    case 11:
        FieldFx_TransformTranslation(&at, nullptr);
        FieldFx_DrawGlowLine(&angles, &tail, c0, c1, v[0], v[1], blend);
        break;
    case 12:
        // Shares s_points with the default case; `count % 63` gives at most 62, within the 64
        // entries.
        FieldFx_DrawTexturedRibbon(s_points, count % 63, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                   v[7], c0, c1, blend);
        break;
    case 13:
        DrawModel(v);
        break;
    default:
        FieldFx_UpdatePointHistory(s_points, count % 63, &at, flag);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Start(data, size);
    InitGeom();
    // The screen distance runs from 64 to 1084 in steps of 4 and so is never zero; a byte of 112
    // gives 512.
    SetGeomScreen(64 + (Byte() << 2));
    s_camera = Matrix{};
    for (auto &row : s_camera.m)
        for (int16_t &m : row)
            m = S16();
    for (int32_t &t : s_camera.t)
        t = Arg();
    // Only a byte of 0xFF gives a null camera; an exhausted input reads as 0 and keeps the real
    // one.
    g_GeomScroll.camera = Byte() == 0xFF ? nullptr : &s_camera;
    g_GeomScroll.projection = &s_projection;
    g_ActiveDrawSlot = Byte() & 1;
    for (int s = 0; s < 2; ++s) {
        g_GameState.work_areas.ordering_tables[s] = s_ot[s];
        g_GameState.work_areas.effect_packets[s] = s_packets[s];
    }
    // Only the active slot's table is cleared, the one CheckChain walks; this must come before the
    // first element is drawn.
    ClearTable(s_ot[g_ActiveDrawSlot]);
    // The modulus leaves room for an offset equal to the buffer size, which CheckChain accepts.
    // The mask rounds down to a multiple of 8, so 29 becomes 24.
    g_DrawPacketOffset = (uint32_t(uint16_t(S16())) % (FIELDFX_PACKET_BYTES + 8)) & ~7u;
    std::memset(&g_FieldFxSpriteParams, 0, sizeof g_FieldFxSpriteParams);
    g_FieldFxSpriteParams.depth_offset = uint16_t(Byte() * 8);
    g_FieldFxSpriteParams.half_cell = Byte() & 1;
    g_FieldFxSpriteParams.palette = Byte() & 7;
    g_FieldFxSpriteParams.cell_width = Byte();
    g_FieldFxSpriteParams.cell_height = Byte();
    g_FieldFxAltPaletteFlag = Byte() & 1;
    std::memset(s_trail, 0, sizeof s_trail);
    // Stops after 64 elements or when the input is used up; an element that runs dry midway gets
    // zeros for the rest.
    for (int i = 0; i < 64 && g_left; ++i) {
        DrawOne();
        // Table and offset are not reset between elements, so each check also covers the packets
        // linked by earlier ones.
        CheckChain(s_ot[g_ActiveDrawSlot], s_packets[g_ActiveDrawSlot], g_DrawPacketOffset);
    }
    return 0;
}
