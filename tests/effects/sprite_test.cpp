// Effect sprites, colour ramps, rings and strips against packets worked by
// hand. The view is the identity camera 1000 units back with projection
// 1000 and no screen offset: a point (x, y, 0) lands on screen at (x, y)
// with depth 1000, ordering-table slot 250 (AVSZ3 of three such depths:
// 341 x 3000 >> 12 = 249).
#include "fx_bench.h"

#include "game/effects/fx_prim.h"
#include "game/effects/fx_sprite.h"
#include "game/runtime/game_state.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <functional>
#include <string>

namespace fxtest
{
namespace
{

class Sprites : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        SetGeomScreen(1000);
        projection_ = 1000;
        // Preset 0: page (832, 256) 4-bit opaque = 0x1D; CLUTs from (0, 471).
        FieldFx_SetSpriteTexturePreset(0);
        FieldFx_SetSpriteColorMode(16);
        FieldFx_SetSpriteBlendMode(0);
        FieldFx_SetSpriteCellSize(16, 16);
    }
    std::string Dump() { return DumpOrderingTable(0); }
};

// Rotation of 90 degrees about x: (x, y, z) -> (x, -z, y); a quad in its
// own XY plane then lies on the ground, and -z points up the screen.
Matrix Upright(int32_t tx, int32_t ty, int32_t tz)
{
    Matrix m{};
    m.m[0][0] = 4096;
    m.m[1][2] = 4096;
    m.m[2][1] = -4096;
    m.t[0] = tx, m.t[1] = ty, m.t[2] = tz;
    return m;
}

Matrix Identity()
{
    Matrix m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096;
    return m;
}

TEST_F(Sprites, SettersKeepThePageWordInStep)
{
    EXPECT_EQ(g_FieldFxSpriteTpageValue, 0x1D);
    // Preset 1: page (832, 352) still in the y-256 band; 8-bit, rate 2.
    EXPECT_EQ(FieldFx_SetSpriteTexturePreset(1), 0x1D);
    EXPECT_EQ(g_FieldFxSpriteClutY, 475);
    EXPECT_EQ(g_FieldFxSpriteCellVBase, 96);
    FieldFx_SetSpriteColorMode(256);
    FieldFx_SetSpriteBlendMode(3);
    EXPECT_EQ(g_FieldFxSpriteTpageValue, 0x80 | 0x40 | 0x1D);
    EXPECT_EQ(g_FieldFxSpriteSemiTrans, 1);

    testing::internal::CaptureStdout();
    FieldFx_SetSpriteColorMode(24);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrong Color Mode\n");
    EXPECT_EQ(g_FieldFxSpriteColorMode, 1);
    EXPECT_EQ(g_FieldFxSpriteTpageValue, 0xDD) << "the 8-bit depth stays";

    FieldFx_SetSpriteBlendMode(7);
    EXPECT_EQ(g_FieldFxSpriteBlendMode, 7);
    EXPECT_EQ(g_FieldFxSpriteBlendRate, 2);
    EXPECT_EQ(g_FieldFxSpriteSemiTrans, 1);
    FieldFx_SetSpriteBlendMode(0);
    EXPECT_EQ(g_FieldFxSpriteTpageValue, 0x9D);
    EXPECT_EQ(g_FieldFxSpriteSemiTrans, 0);

    EXPECT_EQ(FieldFx_SetSpriteTexturePreset(9), 0x9D) << "an unknown preset keeps the page";
    FieldFx_SetSpriteTexturePreset(3);
    EXPECT_EQ(g_FieldFxSpriteTpageValue, 0x9E);
    EXPECT_EQ(g_FieldFxSpriteClutY, 456);

    FieldFx_SetSpriteCellSize(0x120, 8); // low 8 bits: 32 x 8
    EXPECT_EQ(g_FieldFxSpriteCellUMax, 31);
    EXPECT_EQ(g_FieldFxSpriteCellVExtent, 7);
    EXPECT_EQ(g_FieldFxCellQuad[0].vx, -512);
    EXPECT_EQ(g_FieldFxCellQuad[0].vy, -128);
    EXPECT_EQ(g_FieldFxCellQuad[3].vx, 512);
    EXPECT_EQ(g_FieldFxCellQuad[3].vy, 128);
}

TEST_F(Sprites, ColourRampFadesEachEntryIntoTheNext)
{
    const FieldFxColorRamp two[] = {{200, 100, 0, 10}, {0, 100, 200, 255}};
    const FieldFxColorRamp three[] = {{0, 0, 0, 10}, {200, 0, 40, 4}, {0, 100, 240, 255}};
    const FieldFxColorRamp final_only[] = {{9, 8, 7, 255}};
    struct Case {
        const char *name;
        const FieldFxColorRamp *ramp;
        uint32_t time;
        uint8_t rgb[3];
    };
    const Case cases[] = {
        {"start of the first entry", two, 0, {200, 100, 0}},
        {"midpoint", two, 5, {100, 100, 100}},
        {"the final colour from its start", two, 10, {0, 100, 200}},
        {"and after it", two, 300, {0, 100, 200}},
        {"half way through the second entry", three, 12, {100, 50, 140}},
        {"a quarter into the second entry", three, 11, {150, 25, 90}},
        {"a final entry alone", final_only, 3, {9, 8, 7}},
    };
    for (const Case &c : cases) {
        uint8_t out[3] = {1, 2, 3};
        FieldFx_InterpolateColorRamp(c.ramp, c.time, out);
        EXPECT_EQ(out[0], c.rgb[0]) << c.name;
        EXPECT_EQ(out[1], c.rgb[1]) << c.name;
        EXPECT_EQ(out[2], c.rgb[2]) << c.name;
    }
}

TEST_F(Sprites, BillboardsAtRollZeroAndAQuarterTurn)
{
    // Cell 16 x 8: UMax 15, VExtent 7. Scale 4096: (4096 x 15) >> 7 = 480,
    // (4096 x 7) >> 7 = 224; d = 1000 + 4 x 250 = 2000; hx = 1000 x 480 /
    // 2000 / 2 = 120, hy = 56. Scale 5000: 585 -> 576, hx = 144.
    // Cell 0x12: u 32, v 16, inset by one texel on the top and left.
    // CLUT byte 0x21: (16, 473) = 473 x 64 + 1 = 0x7641.
    struct Case {
        const char *name;
        int32_t scale_x;
        int16_t roll;
        int16_t bias;
        const char *expected;
    };
    const Case cases[] = {
        {"roll 0", 4096, 0, 0,
         " 250 #0 code 2c rgb 143264 xy -120,-56 uv 33,17 clut 7641 xy 120,-56 uv 47,17 tpage 001d"
         " xy -120,56 uv 33,23 xy 120,56 uv 47,23\n"},
        // A quarter turn maps an offset (dx, dy) to (-dy, dx).
        {"roll 1024", 4096, 1024, 0,
         " 250 #0 code 2c rgb 143264 xy 56,-120 uv 33,17 clut 7641 xy 56,120 uv 47,17 tpage 001d"
         " xy -56,-120 uv 33,23 xy -56,120 uv 47,23\n"},
        {"width rounded down to a multiple of 32, biased slot", 5000, 0, 10,
         " 260 #0 code 2c rgb 143264 xy -144,-56 uv 33,17 clut 7641 xy 144,-56 uv 47,17 tpage 001d"
         " xy -144,56 uv 33,23 xy 144,56 uv 47,23\n"},
        {"a slot below 0 is not linked", 4096, 0, -251, ""},
    };
    FieldFx_SetSpriteCellSize(16, 8);
    for (const Case &c : cases) {
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        FieldFxSprite s{};
        s.scale[0] = c.scale_x, s.scale[1] = s.scale[2] = 4096;
        s.angles.vz = c.roll;
        s.r = 100, s.g = 50, s.b = 20;
        s.cell = 0x12, s.clut = 0x21, s.depth_bias = c.bias, s.intensity = 128;
        FieldFx_DrawBillboard(&s);
        EXPECT_EQ(Dump(), c.expected) << c.name;
        EXPECT_EQ(g_DrawPacketOffset, 56u) << c.name;
    }
}

TEST_F(Sprites, GlowSpriteTakesTheCellSheetBaseAndFlips)
{
    // Preset 1 (V base 96, CLUT row 475), cell 0x73: u = ((0x73 - 96) & 15)
    // x 16 = 48, v = 0x70 + 96 = 208. Unit quad +-256 at depth 1000.
    // Semi-transparent at rate 0: code 2e, page 0x1D.
    FieldFx_SetSpriteTexturePreset(1);
    FieldFx_SetSpriteBlendMode(1);
    struct Case {
        const char *name;
        uint8_t flip;
        int16_t bias;
        const char *expected;
    };
    const Case cases[] = {
        {"plain", 0, 0,
         " 249 #0 code 2e rgb 0000ff xy -256,-256 uv 48,208 clut 76c0 xy 256,-256 uv 63,208 tpage"
         " 001d xy -256,256 uv 48,223 xy 256,256 uv 63,223\n"},
        {"mirrored in u and v", 3, 1,
         " 250 #0 code 2e rgb 0000ff xy -256,-256 uv 63,223 clut 76c0 xy 256,-256 uv 48,223 tpage"
         " 001d xy -256,256 uv 63,208 xy 256,256 uv 48,208\n"},
    };
    for (const Case &c : cases) {
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        // Intensity 256 doubles 200 and saturates.
        const FieldFxGlowSprite g = {200, 0, 0, 0x73, 0x00, c.flip, c.bias, 256};
        Matrix m = Identity();
        FieldFx_DrawGlowSprite(&g, &m, 0);
        EXPECT_EQ(Dump(), c.expected) << c.name;
        EXPECT_EQ(g_DrawPacketOffset, 56u) << c.name;
    }

    // A slot of 0 draws nothing and takes no space.
    g_Frame.Clear();
    g_DrawPacketOffset = 0;
    const FieldFxGlowSprite g = {200, 0, 0, 0x73, 0x00, 0, -249, 128};
    Matrix m = Identity();
    FieldFx_DrawGlowSprite(&g, &m, 0);
    EXPECT_EQ(Dump(), "");
    EXPECT_EQ(g_DrawPacketOffset, 0u);

    // Screen-relative: the matrix gets its view-space translation back.
    Matrix rel = Identity();
    rel.t[0] = 30;
    FieldFx_DrawGlowSprite(&g, &rel, 1);
    EXPECT_EQ(rel.t[0], 30);
    EXPECT_EQ(rel.t[2], 1000);
}

TEST_F(Sprites, OrientedSpriteTurnsAndScalesTheUnitQuad)
{
    // Yaw 0, roll 1024 turns (x, y) to (-y, x); scale x 2 doubles the quad
    // along its own x first: corners (-512,-256) (512,-256) (-512,256)
    // (512,256) become (256,-512) (256,512) (-256,-512) (-256,512). Moved
    // by (10, 20, 0). Cell 0x35: u 80, v 48. CLUT byte 0: 471 x 64 = 0x75c0.
    FieldFxSprite s{};
    s.position = {10, 20, 0, 0};
    s.angles = {0, 0, 1024, 0};
    s.scale[0] = 8192, s.scale[1] = s.scale[2] = 4096;
    s.r = s.g = s.b = 128;
    s.cell = 0x35, s.intensity = 128;
    FieldFx_DrawOrientedSprite(&s);
    EXPECT_EQ(Dump(), " 249 #0 code 2c rgb 808080 xy 266,-492 uv 80,48 clut 75c0 xy 266,532 uv"
                      " 95,48 tpage 001d xy -246,-492 uv 80,63 xy -246,532 uv 95,63\n");
    EXPECT_EQ(g_DrawPacketOffset, 56u);
}

TEST_F(Sprites, PointInSpriteQuadUsesItsGroundFootprint)
{
    // Upright at (1000, 77, 2000): corners x 744..1256, z 1744..2256.
    const Matrix m = Upright(1000, 77, 2000);
    struct Case {
        const char *name;
        int16_t point[3];
        int expected;
    };
    const Case cases[] = {
        {"centre", {1000, -500, 2000}, 1},
        {"near a corner", {750, 0, 1750}, 1},
        {"beyond x", {1300, 0, 2000}, 0},
        {"beyond z", {1000, 0, 2300}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FieldFx_IsPointInSpriteQuad(c.point, &m), c.expected) << c.name;
}

TEST_F(Sprites, ShadedRingDrawsModesBeforeItsQuads)
{
    // N 4, radius A 100, radius B 50: vertices (sin, cos) x r in the ring's
    // plane: A (0,100) (100,0) (0,-100) (-100,0), B (0,50) (50,0) (0,-50)
    // (-50,0). Colour A on the first two corners; rate 1 from blend mode 2.
    SVector vertices[8];
    FieldFxRing ring{};
    ring.vertices = vertices;
    ring.colour_a[0] = 10, ring.colour_a[1] = 20, ring.colour_a[2] = 30;
    ring.colour_b[0] = 40, ring.colour_b[1] = 50, ring.colour_b[2] = 60;
    ring.count = 4, ring.radius_a = 100, ring.radius_b = 50, ring.intensity = 128;
    FieldFx_BuildRingGeometry(&ring);
    const int16_t expected[8][2] = {{0, 100}, {100, 0}, {0, -100}, {-100, 0},
                                    {0, 50},  {50, 0},  {0, -50},  {-50, 0}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(vertices[i].vx, expected[i][0]) << i;
        EXPECT_EQ(vertices[i].vy, expected[i][1]) << i;
    }
    FieldFx_SetSpriteBlendMode(2);
    Matrix m = Identity();
    FieldFx_DrawShadedRing(&ring, &m, 0);
    const std::string dump = Dump();
    const std::string last =
        " 250 #0 code e1 rgb 000020 tpage 0020\n"
        " 250 #1 code 3a rgb 1e140a xy -100,0 rgb 1e140a xy 0,100 rgb 3c3228 xy -50,0"
        " rgb 3c3228 xy 0,50\n";
    EXPECT_EQ(dump.substr(0, last.size()), last);
    EXPECT_NE(dump.find(" 250 #7 code 3a rgb 1e140a xy 0,100 rgb 1e140a xy 100,0 rgb 3c3228 xy"
                        " 0,50 rgb 3c3228 xy 50,0\n"),
              std::string::npos)
        << dump;
    EXPECT_EQ(g_DrawPacketOffset, 4u * 72);
}

class Strips : public Sprites
{
  protected:
    FieldFxChainSegment segments[8]{};
    FieldFxParticleChain chain{};
    FakeActor player;
    void Chain(int n, const Matrix &start)
    {
        chain.segments = segments;
        chain.count = int16_t(n);
        chain.step = 100;
        chain.half_width = 50;
        chain.start = start;
        FieldFx_BuildParticleChain(&chain);
    }
};

TEST_F(Strips, ChainGrowsAlongItsMinusZAndDrawsLitPairs)
{
    // Upright start: -z points up the screen, so segment 0's edges are
    // (+-50, 0) and segment 1's (+-50, -100). Cell 1 + base 0x20: u 16,
    // v 32. Colour (200, 100, 50) at 64.
    segments[0] = {2, 1, 64, 0, 0, 200, 100, 50, {}, {}, {}};
    segments[1].state = 2;
    chain.base_cell = 0x20;
    Chain(2, Upright(0, 0, 0));
    EXPECT_EQ(segments[1].right.vy, -100);
    EXPECT_EQ(segments[1].matrix.t[1], -200);
    EXPECT_EQ(chain.calls, 0);
    FieldFx_DrawTexturedStrip(&chain);
    EXPECT_EQ(Dump(), " 250 #0 code 2c rgb 193264 xy 50,0 uv 16,32 clut 75c0 xy -50,0 uv 31,32"
                      " tpage 001d xy 50,-100 uv 16,47 xy -50,-100 uv 31,47\n");
    EXPECT_EQ(g_DrawPacketOffset, 56u);

    // An unlit pair keeps its space; a single segment draws nothing.
    g_Frame.Clear();
    g_DrawPacketOffset = 0;
    segments[0].state = 0;
    FieldFx_DrawTexturedStrip(&chain);
    EXPECT_EQ(Dump(), "");
    EXPECT_EQ(g_DrawPacketOffset, 56u);
    chain.count = 1;
    FieldFx_DrawTexturedStrip(&chain);
    EXPECT_EQ(g_DrawPacketOffset, 56u);
}

TEST_F(Strips, SegmentsThreeToSixSteerTowardThePlayer)
{
    MakePlayer(&player, 100);
    for (int side : {500, -500}) {
        player.actor.position.vx = side << 16;
        player.actor.position.vz = -100 << 16;
        Lumo_Srand(7);
        Chain(8, Identity());
        EXPECT_EQ(chain.steering, 1);
        // Straight on for two segments along -z, then turning toward x.
        EXPECT_EQ(segments[1].matrix.t[0], 0);
        EXPECT_EQ(segments[1].matrix.t[2], -200);
        EXPECT_EQ(segments[2].matrix.t[0] > 0, side > 0) << side;
        // From the seventh segment on the chain runs straight.
        const int32_t dx = segments[7].matrix.t[0] - segments[6].matrix.t[0];
        const int32_t dz = segments[7].matrix.t[2] - segments[6].matrix.t[2];
        EXPECT_EQ(dx, segments[6].matrix.t[0] - segments[5].matrix.t[0]) << side;
        EXPECT_EQ(dz, segments[6].matrix.t[2] - segments[5].matrix.t[2]) << side;
    }
}

TEST_F(Strips, CollisionLightsFadesAndEndsAfterAHundredCalls)
{
    MakePlayer(&player, 100);
    player.actor.position.vz = -50 << 16; // inside the first pair's quad
    segments[0].intensity = 20;
    segments[1].intensity = 128;
    Chain(3, Identity());
    struct Step {
        int32_t hit;
        uint8_t states[3];
        uint16_t intensity[2];
    };
    const Step steps[] = {
        {1, {2, 0, 0}, {8, 128}},
        {1, {0, 2, 0}, {0, 116}},
        {0, {0, 2, 2}, {0, 104}},
    };
    for (const Step &s : steps) {
        int32_t hit = -1;
        EXPECT_EQ(FieldFx_UpdateStripCollision(&chain, nullptr, &hit), 0);
        EXPECT_EQ(hit, s.hit);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(segments[i].state, s.states[i]) << i;
        EXPECT_EQ(segments[0].intensity, s.intensity[0]);
        EXPECT_EQ(segments[1].intensity, s.intensity[1]);
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_LT(segments[i].cell, 4);

    // One segment: nothing is tested and the 101st call ends the strip.
    Chain(1, Identity());
    int ended = 0;
    for (int call = 1; call <= 101; ++call) {
        int32_t hit = -1;
        const int r = FieldFx_UpdateStripCollision(&chain, nullptr, &hit);
        EXPECT_EQ(hit, 0);
        if (r) ended = call;
    }
    EXPECT_EQ(ended, 101);
}

TEST_F(Strips, TheSameSeedTwiceGivesTheSameHash)
{
    MakePlayer(&player, 100);
    player.actor.position.vx = 300 << 16;
    auto frame = [&](unsigned seed) {
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        Lumo_Srand(seed);
        for (FieldFxChainSegment &s : segments)
            s = {2, 0, 128, 0, 0, 90, 80, 70, {}, {}, {}};
        Chain(8, Upright(0, 0, 0));
        int32_t hit = 0;
        FieldFx_UpdateStripCollision(&chain, nullptr, &hit);
        FieldFx_DrawTexturedStrip(&chain);
        for (int i = 0; i < 6; ++i) {
            FieldFxSprite b{};
            b.position = {int16_t(Lumo_Rand() % 400 - 200), int16_t(Lumo_Rand() % 400 - 200), 0, 0};
            b.angles.vz = int16_t(Lumo_Rand() % 4096);
            b.scale[0] = b.scale[1] = 4096;
            b.cell = uint8_t(Lumo_Rand()), b.intensity = 128;
            FieldFx_DrawBillboard(&b);
        }
        return OrderingTableHash(0);
    };
    const uint64_t first = frame(1234);
    EXPECT_NE(DumpOrderingTable(0), "");
    EXPECT_EQ(frame(1234), first);
    EXPECT_NE(frame(99), first);
}

TEST_F(Sprites, AQuadThatDoesNotFitTakesAndLinksNothing)
{
    static SVector ring_vertices[2];
    static FieldFxChainSegment pair[2];
    struct Case {
        const char *name;
        uint32_t needs;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"glow sprite", 56,
         [] {
             const FieldFxGlowSprite g = {1, 2, 3, 0, 0, 0, 0, 128};
             Matrix m = Identity();
             FieldFx_DrawGlowSprite(&g, &m, 0);
         }},
        {"oriented sprite", 56,
         [] {
             FieldFxSprite s{};
             s.scale[0] = s.scale[1] = s.scale[2] = 4096;
             FieldFx_DrawOrientedSprite(&s);
         }},
        {"billboard", 56,
         [] {
             FieldFxSprite s{};
             s.scale[0] = s.scale[1] = 4096;
             FieldFx_DrawBillboard(&s);
         }},
        {"ring quad with its draw mode", 72,
         [] {
             FieldFxRing ring{};
             ring.vertices = ring_vertices;
             ring.count = 1, ring.radius_a = 100, ring.radius_b = 50, ring.intensity = 128;
             FieldFx_BuildRingGeometry(&ring);
             Matrix m = Identity();
             FieldFx_DrawShadedRing(&ring, &m, 0);
         }},
        {"strip pair", 56,
         [] {
             FieldFxParticleChain chain{};
             chain.segments = pair;
             chain.count = 2, chain.step = 100, chain.half_width = 50;
             chain.start = Upright(0, 0, 0);
             FieldFx_BuildParticleChain(&chain);
             pair[0].state = 2;
             FieldFx_DrawTexturedStrip(&chain);
         }},
    };
    for (const Case &c : cases) {
        ExpectAllOrNothing(c.name, c.needs, c.draw);
    }
}

} // namespace
} // namespace fxtest
