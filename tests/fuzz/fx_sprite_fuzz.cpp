// Effect sprites, rings, strips and script sprites on hostile parameters:
// any camera, projection, sprite state, record fields, ring and chain
// sizes, player position, and a packet buffer filled to any point. After
// every operation the packet offset stays inside the buffer and every
// linked packet lies wholly inside it.
#include "game/effects/fx_prim.h"
#include "tests/fuzz/fx_fuzz_input.h"
#include "game/effects/fx_sprite.h"
#include "game/effects/script_sprites.h"
#include "game/render/view_state.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "lumo/libgte.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

using namespace fxfuzz;

// Separate statements fix the order in which the input is read: x, y, then z.
SVector Vec(void)
{
    SVector v;
    v.vx = S16();
    v.vy = S16();
    v.vz = S16();
    v.pad = 0;
    return v;
}

Matrix AnyMatrix(void)
{
    Matrix m{};
    for (auto &row : m.m)
        for (int16_t &x : row)
            x = S16();
    for (int32_t &t : m.t)
        t = Arg();
    return m;
}

// Upper limits for the counts chosen in DrawOne. A ring needs two vertices per step, so s_ring
// holds 600 for 300 steps.
enum { kMaxRing = 300, kMaxChain = 80 };

// One table and one packet buffer per draw slot. A run clears, fills and checks only the active
// slot's pair.
PrimTag s_ot[2][FIELDFX_OT_ENTRIES];
alignas(8) uint8_t s_packets[2][FIELDFX_PACKET_BYTES];
Matrix s_camera;
int32_t s_projection;
SVector s_ring[2 * kMaxRing];
FieldFxChainSegment s_segments[kMaxChain];
// Lives across operations: case 5 fills it, and cases 6 and 7 use whatever it holds, which is a
// zeroed chain if case 5 has not run yet.
FieldFxParticleChain s_chain;
FieldActor s_player;

void FillSprite(FieldFxSprite *s)
{
    s->position = Vec();
    s->angles = Vec();
    for (int32_t &k : s->scale)
        k = Arg();
    s->r = Byte(), s->g = Byte(), s->b = Byte();
    s->cell = Byte(), s->clut = Byte();
    s->depth_bias = S16();
    s->intensity = uint16_t(S16());
}

void DrawOne(void)
{
    switch (Byte() % 12) {
    case 0: {
        FieldFx_SetSpriteTexturePreset(Byte() % 6);
        // Read into variables first, because C++ does not fix the order in which call arguments
        // are evaluated.
        const int w = Arg(), h = Arg();
        FieldFx_SetSpriteCellSize(w, h);
        FieldFx_SetSpriteColorMode(Byte() & 1 ? 256 : 16);
        FieldFx_SetSpriteBlendMode(Byte() % 7);
        break;
    }
    case 1: {
        // A braced list is evaluated left to right, so the fields take their input bytes in a
        // fixed order.
        const FieldFxGlowSprite g = {Byte(), Byte(), Byte(),         Byte(),
                                     Byte(), Byte(), int16_t(S16()), uint16_t(S16())};
        Matrix m = AnyMatrix();
        FieldFx_DrawGlowSprite(&g, &m, Byte() & 1);
        break;
    }
    case 2: {
        FieldFxSprite s{};
        FillSprite(&s);
        FieldFx_DrawOrientedSprite(&s);
        break;
    }
    case 3: {
        FieldFxSprite s{};
        FillSprite(&s);
        FieldFx_DrawBillboard(&s);
        break;
    }
    case 4: {
        FieldFxRing ring{};
        ring.vertices = s_ring;
        // Going through uint16_t keeps the remainder from being negative: the count is 0 to 300,
        // and an input of -1 becomes 65535 and gives 218.
        ring.count = uint16_t(uint16_t(S16()) % (kMaxRing + 1));
        ring.radius_a = uint16_t(S16()), ring.radius_b = uint16_t(S16());
        ring.depth_bias = S16(), ring.intensity = uint16_t(S16());
        for (int i = 0; i < 3; ++i)
            ring.colour_a[i] = Byte(), ring.colour_b[i] = Byte();
        FieldFx_BuildRingGeometry(&ring);
        Matrix m = AnyMatrix();
        FieldFx_DrawShadedRing(&ring, &m, Byte() & 1);
        break;
    }
    case 5:
        s_chain.segments = s_segments;
        // The remainder is signed here, so the count runs from -80 to 80: 100 gives 19 and -100
        // gives -19. Negative and zero counts are meant to reach the builder.
        s_chain.count = int16_t(S16() % (kMaxChain + 1));
        s_chain.step = S16(), s_chain.half_width = uint16_t(S16());
        s_chain.base_cell = Byte(), s_chain.clut = Byte();
        s_chain.start = AnyMatrix();
        // All 80 segments are refilled whatever the count is, so none keeps values from an earlier
        // chain.
        for (FieldFxChainSegment &seg : s_segments) {
            seg.state = Byte(), seg.intensity = uint16_t(S16());
            seg.pitch = S16(), seg.yaw = S16();
        }
        FieldFx_BuildParticleChain(&s_chain);
        break;
    case 6:
        FieldFx_DrawTexturedStrip(&s_chain);
        break;
    case 7: {
        int32_t hit = 0;
        // The position is set even when g_PlayerEntity is null, so both cases use up the same
        // input.
        s_player.position = {Arg(), Arg(), Arg(), 0};
        FieldFx_UpdateStripCollision(&s_chain, nullptr, &hit);
        break;
    }
    case 8: {
        const SVector at = Vec();
        const int kind = Byte() % 3, size = S16(), speed = Byte();
        const uint8_t rgb[3] = {Byte(), Byte(), Byte()};
        FieldFx_SpawnScriptSprite(&at, kind, size, speed, rgb[0], rgb[1], rgb[2]);
        break;
    }
    case 9:
        FieldFx_UpdateScriptSprites();
        break;
    case 10: {
        const int16_t p[3] = {S16(), S16(), S16()};
        const Matrix m = AnyMatrix();
        FieldFx_IsPointInSpriteQuad(p, &m);
        break;
    }
    default: {
        FieldFxColorRamp ramp[8];
        // The remainder keeps frames at 0 to 254, so 255 appears only where the next two
        // statements put it: at a random entry and at the last one. A walk that stops at 255 thus
        // stays within the eight.
        for (FieldFxColorRamp &e : ramp)
            e = {Byte(), Byte(), Byte(), uint8_t(Byte() % 255)};
        ramp[Byte() % 8].frames = 255;
        ramp[7].frames = 255;
        uint8_t rgb[3];
        FieldFx_InterpolateColorRamp(ramp, uint32_t(S32()), rgb);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Start(data, size);
    InitGeom();
    // Kept in a static because g_GeomScroll holds its address for the whole run.
    s_projection = S16();
    SetGeomScreen(s_projection);
    s_camera = AnyMatrix();
    g_GeomScroll.camera = Byte() == 0xFF ? nullptr : &s_camera;
    g_GeomScroll.projection = &s_projection;
    g_ActiveDrawSlot = Byte() & 1;
    for (int s = 0; s < 2; ++s) {
        g_GameState.work_areas.ordering_tables[s] = s_ot[s];
        g_GameState.work_areas.effect_packets[s] = s_packets[s];
    }
    ClearTable(s_ot[g_ActiveDrawSlot]);
    // The offset is rounded down to a multiple of eight. Adding 8 to the modulus brings a
    // completely full buffer into its range.
    g_DrawPacketOffset = (uint32_t(uint16_t(S16())) % (FIELDFX_PACKET_BYTES + 8)) & ~7u;
    // The segments, the chain and the player are statics, so they are cleared here to keep one
    // input from affecting the next.
    std::memset(s_segments, 0, sizeof s_segments);
    s_chain = FieldFxParticleChain{};
    s_player = FieldActor{};
    g_PlayerEntity = Byte() & 1 ? &s_player : nullptr;
    FieldFx_ClearScriptSprites();
    for (int i = 0; i < 64 && g_left; ++i) {
        DrawOne();
        // Checking after each operation, not once at the end, ties a broken chain to the operation
        // that caused it.
        CheckChain(s_ot[g_ActiveDrawSlot], s_packets[g_ActiveDrawSlot], g_DrawPacketOffset);
    }
    g_PlayerEntity = nullptr;
    return 0;
}
