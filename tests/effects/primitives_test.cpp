// Effect primitives against packets projected by hand. The bench's view is
// the identity camera 1000 units back with projection 1000 and no screen
// offset, so a point (x, y, 0) lands on screen at (x, y) with depth 1000:
// ordering-table slot 250.
#include "fx_bench.h"

#include "game/effects/fx_prim.h"
#include "game/render/field_background.h"
#include "game/runtime/game_state.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace fxtest
{
namespace
{

class Primitives : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        camera_.t[2] = 1000;
        SetGeomScreen(1000);
    }
    std::string Dump() { return DumpOrderingTable(0); }
};

const SVector kOrigin{};
// Colours scale by intensity / 128, so 128 leaves them unchanged. The dumps print blue first: kRed
// shows as 000080 and kBlue as 800000.
const uint8_t kRed[3] = {128, 0, 0}, kBlue[3] = {0, 0, 128};

TEST_F(Primitives, ShapeQuadsAreHandProjectedTexturedQuads)
{
    struct Case {
        const char *name;
        uint16_t cell_edge;
        int blend;
        const char *expected;
    };
    // Cell 0x12 is column 2, row 1 in steps of 16 texels, hence uv 32,16 for both cell sizes; the
    // far edge is inclusive, 32 + 15 = 47 or 32 + 31 = 63. Blending turns code 2c into 2e and puts
    // the rate in bits 5 and 6 of the page: 0x1E | 1 << 5 = 0x3E.
    const Case cases[] = {
        {"16-pixel cell, opaque", 16, FIELDFX_OPAQUE,
         " 250 #0 code 2c rgb 0a1932 xy -60,-60 uv 32,16 clut 7c20 xy 60,-60 uv 47,16 tpage 001e"
         " xy -60,60 uv 32,31 xy 60,60 uv 47,31\n"},
        {"16-pixel cell, rate 1 in the page", 16, 1,
         " 250 #0 code 2e rgb 0a1932 xy -60,-60 uv 32,16 clut 7c20 xy 60,-60 uv 47,16 tpage 003e"
         " xy -60,60 uv 32,31 xy 60,60 uv 47,31\n"},
        {"32-pixel cell doubles the quad", 32, FIELDFX_OPAQUE,
         " 250 #0 code 2c rgb 0a1932 xy -120,-120 uv 32,16 clut 7c20 xy 120,-120 uv 63,16 tpage"
         " 001e xy -120,120 uv 32,47 xy 120,120 uv 63,47\n"},
    };
    const uint8_t colour[3] = {100, 50, 20}; // at intensity 64: 50, 25, 10
    for (const Case &c : cases) {
        // The table and the packet offset are both reset, so each case sees just its own quad and
        // its 56 bytes count from 0.
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        g_FieldFxSpriteParams.tpage = 0x1E;
        g_FieldFxSpriteParams.shape = 0;
        g_FieldFxSpriteParams.cell_width = g_FieldFxSpriteParams.cell_height = c.cell_edge;
        FieldFx_DrawShapeQuads(&kOrigin, nullptr, 4096, 4096, 0x12, 0x7C20, c.blend, 64, colour);
        EXPECT_EQ(Dump(), c.expected) << c.name;
        EXPECT_EQ(g_DrawPacketOffset, 56u) << c.name;
    }
}

TEST_F(Primitives, StarFanOfFourAlternatesTheRadii)
{
    const uint8_t centre[3] = {200, 100, 0}, rim[3] = {0, 0, 255};
    // Even rim points take the first radius, 100, and odd ones the second, 50. The rim closes by
    // coming back to the first point, so four points make four triangles of 40 bytes.
    FieldFx_DrawStarFan(&kOrigin, 100, 50, 4, nullptr, 4096, 4096, centre, rim, 128,
                        FIELDFX_OPAQUE);
    // Rim points (100,0) (0,50) (-100,0) (0,-50) (100,0); the last triangle
    // linked is drawn first.
    EXPECT_EQ(Dump(), " 250 #0 code 30 rgb 0064c8 xy 0,0 rgb ff0000 xy 0,-50 rgb ff0000 xy 100,0\n"
                      " 250 #1 code 30 rgb 0064c8 xy 0,0 rgb ff0000 xy -100,0 rgb ff0000 xy 0,-50\n"
                      " 250 #2 code 30 rgb 0064c8 xy 0,0 rgb ff0000 xy 0,50 rgb ff0000 xy -100,0\n"
                      " 250 #3 code 30 rgb 0064c8 xy 0,0 rgb ff0000 xy 100,0 rgb ff0000 xy 0,50\n");
    EXPECT_EQ(g_DrawPacketOffset, 4u * 40);
}

TEST_F(Primitives, BlendedTrianglesGetADrawModeProcessedFirst)
{
    // A gouraud triangle packet has no texture page field, so its blend rate has to come from a
    // separate draw mode.
    FieldFx_DrawStarFan(&kOrigin, 100, 50, 4, nullptr, 4096, 4096, kRed, kBlue, 128, 2);
    // Rate 2 with dithering: page word 0x40 | 0x200; each mode is linked
    // after its triangle, so it is processed first.
    const std::string first =
        " 250 #0 code e1 rgb 000240 tpage 0240\n"
        " 250 #1 code 32 rgb 000080 xy 0,0 rgb 800000 xy 0,-50 rgb 800000 xy 100,0\n";
    // Only the first pair is compared in full; the byte count below covers the other three, each a
    // 40-byte triangle and a 24-byte mode.
    EXPECT_EQ(Dump().substr(0, first.size()), first);
    EXPECT_EQ(g_DrawPacketOffset, 4u * (40 + 24));
}

TEST_F(Primitives, RingBandJoinsCircleBToCircleA)
{
    const uint8_t a[3] = {10, 20, 30}, b[3] = {40, 50, 60};
    // Circle A has the first radius and colour, circle B the second. Each quad lists its two B
    // points before its two A points, which is why 3c3228, the colour b, goes with radius 50.
    FieldFx_DrawRingBand(&kOrigin, 100, 50, 4, nullptr, 4096, 4096, a, b, 128, FIELDFX_OPAQUE);
    const char *row =
        " code 38 rgb 3c3228 xy %s rgb 3c3228 xy %s rgb 1e140a xy %s rgb 1e140a xy %s\n";
    auto line = [&](int order, const char *p0, const char *p1, const char *p2, const char *p3) {
        char text[200];
        std::snprintf(text, sizeof text, " 250 #%d", order);
        std::string out = text;
        std::snprintf(text, sizeof text, row, p0, p1, p2, p3);
        return out + text;
    };
    // Segments are linked in order of angle, and a later link in the same slot comes out first.
    // The dump therefore starts with the segment from (0,-100) back to (100,0) and ends with the
    // one that starts at angle 0.
    EXPECT_EQ(Dump(), line(0, "0,-50", "50,0", "0,-100", "100,0") +
                          line(1, "-50,0", "0,-50", "-100,0", "0,-100") +
                          line(2, "0,50", "-50,0", "0,100", "-100,0") +
                          line(3, "50,0", "0,50", "100,0", "0,100"));
    EXPECT_EQ(g_DrawPacketOffset, 4u * 48);
}

TEST_F(Primitives, FansAndRingsBelowFourTakeNothing)
{
    // Covers a negative count, zero and 3, the largest refused one. Blending is on, so a stray
    // draw mode would move the offset too.
    for (int n : {-1, 0, 3}) {
        FieldFx_DrawStarFan(&kOrigin, 100, 50, n, nullptr, 4096, 4096, kRed, kBlue, 128, 1);
        FieldFx_DrawRingBand(&kOrigin, 100, 50, n, nullptr, 4096, 4096, kRed, kBlue, 128, 1);
        EXPECT_EQ(g_DrawPacketOffset, 0u) << n;
    }
    EXPECT_EQ(Dump(), "");
}

TEST_F(Primitives, AnOutOfRangeSlotLinksNothingButKeepsItsSpace)
{
    g_FieldFxSpriteParams.depth_offset = 300; // 250 - 300 wraps above 4095
    FieldFx_DrawStarFan(&kOrigin, 100, 50, 4, nullptr, 4096, 4096, kRed, kBlue, 128,
                        FIELDFX_OPAQUE);
    EXPECT_EQ(Dump(), "");
    // The four triangles are paid for although none is linked. An element that does not fit the
    // buffer behaves differently: it takes no space at all.
    EXPECT_EQ(g_DrawPacketOffset, 4u * 40);
}

TEST_F(Primitives, AnElementThatDoesNotFitTakesAndLinksNothing)
{
    const SVector point = {10, -20, 0, 0};
    struct Case {
        const char *name;
        uint32_t needs; // bytes the element takes, draw modes included
        std::function<void()> draw;
    };
    // Each size is the sum of the element's packets and its draw modes. The ring band uses blend
    // 0, which is a real rate and not opaque, so each of its 48-byte quads still needs a 24-byte
    // mode: 4 x 72 = 288. Textured elements carry the rate in their page word and need no mode.
    const Case cases[] = {
        {"blended star fan", 4 * (40 + 24),
         [] {
             FieldFx_DrawStarFan(&kOrigin, 100, 50, 4, nullptr, 4096, 4096, kRed, kBlue, 128, 1);
         }},
        {"blended ring band", 4 * (48 + 24),
         [] {
             FieldFx_DrawRingBand(&kOrigin, 100, 50, 4, nullptr, 4096, 4096, kRed, kBlue, 128, 0);
         }},
        {"four shape quads", 4 * 56,
         [] {
             // Shape 5 is made of four quads, hence 4 x 56 = 224 bytes.
             g_FieldFxSpriteParams.shape = 5;
             FieldFx_DrawShapeQuads(&kOrigin, nullptr, 4096, 4096, 0, 0, 1, 128, nullptr);
         }},
        {"blended screen tint", 32 + 24, [] { FieldFx_DrawScreenTint(kRed, 128, 7, 2); }},
        {"blended haloed point", 24 + 24 + 32 + 24,
         [&] {
             // The haloed point takes just a point and no origin, so the transform has to be set
             // up before the draw.
             FieldFx_TransformTranslation(&kOrigin, nullptr);
             FieldFx_DrawHaloedPoint(&point, kRed, 128, 3);
         }},
        {"blended rotated triangle", 40 + 24,
         [] {
             FieldFx_DrawRotatedTriangle(&kOrigin, &kOrigin, 100, 20, kRed, kRed, kBlue, 128, 1);
         }},
        {"rotated quad", 64,
         [] {
             FieldFx_DrawRotatedQuad(&kOrigin, &kOrigin, 100, 20, 0, 0, 16, 16, 0, kRed, kBlue, 128,
                                     1);
         }},
        {"pulled sprite", 56,
         [] { FieldFx_DrawPulledSprite(&kOrigin, 4096, 4096, 0, 0, 1, 128, nullptr, 0); }},
        {"blended glow line", 32 + 24 + 64,
         [&] {
             FieldFx_TransformTranslation(&kOrigin, nullptr);
             FieldFx_DrawGlowLine(&kOrigin, &point, kRed, kBlue, 128, 128, 2);
         }},
        {"three-quad ribbon", 3 * 64,
         [] {
             // A ribbon of three quads reads four path points, one more than its count.
             const SVector path[4] = {{0, 0, 0, 0}, {50, 0, 0, 0}, {100, 0, 0, 0}, {150, 0, 0, 0}};
             FieldFx_DrawTexturedRibbon(path, 3, 20, 0, 0, 64, 15, 0, 0, 128, kRed, kBlue, 1);
         }},
    };
    for (const Case &c : cases) {
        // The last callback gives the sprite parameters known values: shape 0, which the four-quad
        // case changes to 5, and the cell edge that the textured elements scale by.
        ExpectAllOrNothing(c.name, c.needs, c.draw, [] {
            g_FieldFxSpriteParams.shape = 0;
            g_FieldFxSpriteParams.cell_width = g_FieldFxSpriteParams.cell_height = 16;
        });
    }
}

TEST_F(Primitives, ScreenTintIsAFullScreenTileAtTheGivenSlot)
{
    const uint8_t white[3] = {255, 255, 255}, orange[3] = {255, 128, 0};
    // Half intensity gives 255 x 64 / 128 = 127 and 128 x 64 / 128 = 64, printed as 00407f.
    FieldFx_DrawScreenTint(orange, 64, 7, FIELDFX_OPAQUE);
    // Intensity 256 wraps each channel: 510 keeps its low byte 0xFE.
    FieldFx_DrawScreenTint(white, 256, 4095, FIELDFX_OPAQUE);
    // Slots run from 0 to 4095. For a tint just outside that range no space is taken either,
    // unlike a fan, so the offset counts two tiles only.
    FieldFx_DrawScreenTint(white, 128, 4096, FIELDFX_OPAQUE);
    FieldFx_DrawScreenTint(white, 128, -1, FIELDFX_OPAQUE);
    EXPECT_EQ(Dump(), "4095 #0 code 60 rgb fefefe xy 0,0 wh 320,240\n"
                      "   7 #1 code 60 rgb 00407f xy 0,0 wh 320,240\n");
    EXPECT_EQ(g_DrawPacketOffset, 2u * 32);
}

TEST_F(Primitives, HaloedPointDrawsItsQuarterColourHaloFirst)
{
    const uint8_t colour[3] = {200, 100, 40};
    const SVector point = {10, -20, 0, 0};
    FieldFx_TransformTranslation(&kOrigin, nullptr);
    // The point is linked first and the halo after it in the same slot, so the halo is processed
    // first and the point lands on top. The halo is a 3 x 3 tile that starts one pixel up and
    // left, at a quarter of the colour: 200, 100, 40 becomes 50, 25, 10.
    FieldFx_DrawHaloedPoint(&point, colour, 128, FIELDFX_OPAQUE);
    // The plain tile reuses the transform set above and adds no halo. It is linked last and so
    // leads the dump, at half intensity: 100, 50, 20.
    FieldFx_DrawPointTile(&point, colour, 64, FIELDFX_OPAQUE);
    EXPECT_EQ(Dump(), " 250 #0 code 68 rgb 143264 xy 10,-20\n"
                      " 250 #1 code 60 rgb 0a1932 xy 9,-21 wh 3,3\n"
                      " 250 #2 code 68 rgb 2864c8 xy 10,-20\n");
}

TEST_F(Primitives, EnsureEffectTexturePageUploadsOnlyAChange)
{
    // The game state outlives the test, so the table pointers are put back at the end.
    void *saved[2] = {g_GameState.startup_tables[0], g_GameState.startup_tables[1]};
    // One page is 64 x 256 pixels of 2 bytes, 32768 in all, so the second image starts right
    // behind the first.
    uint8_t *image0 = g_StartupResourceBlob, *image1 = g_StartupResourceBlob + 32768;
    auto fill = [](uint8_t *at, uint16_t pixel) {
        for (int i = 0; i < 64 * 256; ++i)
            std::memcpy(at + 2 * i, &pixel, 2);
    };
    // Reads back the page's top left pixel. The first DrawSync lets a queued upload finish; the
    // second waits until StoreImage has filled the local, which must happen before it is returned.
    auto vram = [] {
        DrawSync(0);
        uint16_t pixel = 0;
        const Rect r = {896, 256, 1, 1};
        StoreImage(&r, &pixel);
        DrawSync(0);
        return pixel;
    };
    g_GameState.startup_tables[0] = image0;
    g_GameState.startup_tables[1] = image1;
    fill(image0, 0x1111);
    fill(image1, 0x2222);
    // Marks page 0 as loaded, so that the request for page 1 counts as a change.
    g_FieldFxLoadedTexturePage = 0;
    FieldFx_EnsureEffectTexturePage(1);
    EXPECT_EQ(vram(), 0x2222);
    // The source now differs from video memory. A needless second upload would show as 0x3333.
    fill(image1, 0x3333);
    FieldFx_EnsureEffectTexturePage(1);
    EXPECT_EQ(vram(), 0x2222) << "the second call uploads nothing";
    FieldFx_EnsureEffectTexturePage(0);
    EXPECT_EQ(vram(), 0x1111);
    EXPECT_EQ(g_FieldFxLoadedTexturePage, 0);
    g_GameState.startup_tables[0] = saved[0];
    g_GameState.startup_tables[1] = saved[1];
}

TEST_F(Primitives, ColourTrackBlendsBetweenKeys)
{
    // The keys have to follow the header directly, because the sampler gets only the header's
    // address. The fourth number of a key is its duration, and 0 marks the last key.
    struct Track {
        FieldFxColorTrack header;
        FieldFxColorKey keys[3];
    } track = {{0, 0}, {{10, 20, 30, 10, 0, 0}, {40, 50, 60, 20, 0, 0}, {70, 80, 90, 0, 0, 0}}};
    struct Case {
        int time;
        uint8_t r, g, b;
    };
    // Time 5 is half way through the first key's duration of 10, so red is 10 + (40 - 10) / 2 =
    // 25. Times before the start or past the total of 30 hold the first or the last colour.
    const Case cases[] = {
        {0, 10, 20, 30},  {5, 25, 35, 45},  {10, 40, 50, 60},
        {30, 70, 80, 90}, {40, 70, 80, 90}, {-3, 10, 20, 30},
    };
    for (const Case &c : cases) {
        uint8_t rgb[3] = {};
        FieldFx_SampleColorTrack(&track.header, rgb, c.time);
        EXPECT_EQ(rgb[0], c.r) << "time " << c.time;
        EXPECT_EQ(rgb[1], c.g) << "time " << c.time;
        EXPECT_EQ(rgb[2], c.b) << "time " << c.time;
    }
    // The header went in as zeros, so sampling fills it: the total is 10 + 20, the count leaves
    // out the closing key, and each key's start is the sum of the durations before it.
    EXPECT_EQ(track.header.total, 30);
    EXPECT_EQ(track.header.key_count, 2);
    EXPECT_EQ(track.keys[1].start, 10);
}

// Builds a trail point at z 0; the pad word carries the trail's valid mark.
SVector Point(int16_t x, int16_t y, int16_t valid)
{
    return {x, y, 0, valid};
}

TEST_F(Primitives, HistoryTrailFadesAndSkipsInvalidEntries)
{
    // A trail of count 3 uses four entries, since quad i joins entries i and i + 1. Entry 0 starts
    // out zeroed and therefore invalid.
    FieldFxTrailEntry h[4] = {};
    h[1] = {Point(0, 0, 1), Point(0, 40, 1)};
    h[2] = {Point(20, 0, 1), Point(20, 40, 1)};
    h[3] = {Point(99, 99, 1), Point(99, 99, 1)};
    // No head: entry 0 copies the new entry 1 (the invalid old entry 0), so
    // quads 0 and 1 are skipped and quad 2 (weights 43 and 0) is drawn.
    FieldFx_DrawHistoryTrail(nullptr, nullptr, 3, kRed, kBlue, 128, h, FIELDFX_OPAQUE);
    EXPECT_EQ(Dump(), " 250 #0 code 38 rgb 00002b xy 0,0 rgb 2b0000 xy 0,40 rgb 000000 xy 20,0"
                      " rgb 000000 xy 20,40\n");
    // Skipped quads keep their space, so all three 48-byte packets are counted although one is
    // linked.
    EXPECT_EQ(g_DrawPacketOffset, 3u * 48);
    EXPECT_EQ(h[0].head.pad, 0);
    // The old entry 2 has moved to the end, and the 99 entry has dropped out.
    EXPECT_EQ(h[3].head.vx, 20);

    // A count of 1000 + n only clears the valid marks of entries 0 to n. For 1003 these are 0 to
    // 3; the two spare entries show that the clearing stops there.
    FieldFxTrailEntry many[6];
    for (FieldFxTrailEntry &e : many)
        e = {Point(1, 1, 1), Point(2, 2, 1)};
    FieldFx_DrawHistoryTrail(nullptr, nullptr, 1003, kRed, kBlue, 128, many, 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(many[i].head.pad, i < 4 ? 0 : 1) << i;
        EXPECT_EQ(many[i].tail.pad, i < 4 ? 0 : 1) << i;
    }
    EXPECT_EQ(g_DrawPacketOffset, 3u * 48) << "count 1003 draws nothing";
}

TEST_F(Primitives, HistoryTrailWithAHeadDrawsItsNewestQuad)
{
    FieldFxTrailEntry h[3] = {};
    // The pad words are 0 here, yet the quad below is drawn: the trail sets the valid marks itself
    // when it stores a new head.
    const SVector head0 = {0, 0, 0, 0}, tail0 = {0, 40, 0, 0};
    const SVector head1 = {20, 0, 0, 0}, tail1 = {20, 40, 0, 0};
    FieldFx_DrawHistoryTrail(&head0, &tail0, 2, kRed, kBlue, 128, h, FIELDFX_OPAQUE);
    EXPECT_EQ(Dump(), "") << "one entry makes no quad";
    FieldFx_DrawHistoryTrail(&head1, &tail1, 2, kRed, kBlue, 128, h, FIELDFX_OPAQUE);
    // With count 2 the weight falls from 128 at the newest entry to 64 at the next, so 0x80
    // becomes 0x40 on the older edge.
    EXPECT_EQ(Dump(), " 250 #0 code 38 rgb 000080 xy 20,0 rgb 800000 xy 20,40 rgb 000040 xy 0,0"
                      " rgb 400000 xy 0,40\n");
}

TEST_F(Primitives, PointHistoryShiftsOrRefills)
{
    SVector h[4] = {{1, 1, 1, 7}, {2, 2, 2, 7}, {3, 3, 3, 7}, {4, 4, 4, 7}};
    const SVector p = {9, 8, 7, 5};
    // Like the trail, a count of 3 covers four entries. The last argument picks the mode: 0 moves
    // each point back by one and drops the oldest, 1 writes the new point's coordinates into all
    // of them.
    FieldFx_UpdatePointHistory(h, 3, &p, 0);
    const int16_t shifted[4] = {9, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(h[i].vx, shifted[i]) << i;
    EXPECT_EQ(h[0].pad, 5) << "a shift stores all 8 bytes";
    const SVector q = {6, 6, 6, 1};
    FieldFx_UpdatePointHistory(h, 3, &q, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h[i].vz, 6) << i;
        // Entry 0 holds the 5 stored by the earlier shift, not the 1 of the new point.
        EXPECT_EQ(h[i].pad, i == 0 ? 5 : 7) << "a refill keeps the pad words";
    }
}

TEST_F(Primitives, ClutRowRotationKeepsEntryZero)
{
    // Palette 0 is CLUT row 456; CLUT 3 of it starts at x 48.
    g_FieldFxSpriteParams.palette = 0;
    uint16_t row[16], buffer[16], back[16];
    // Each entry has its own value, so a wrong rotation cannot look right by chance.
    for (int i = 0; i < 16; ++i)
        row[i] = uint16_t(100 + i);
    const Rect r = {48, 456, 16, 1};
    LoadImage(&r, row);
    // LoadImage may only queue the transfer; the row has to be in video memory before the next
    // call reads it.
    DrawSync(0);
    // Shift -1 reads the row from video memory into the buffer. It comes first because the later
    // calls are given that same buffer.
    FieldFx_LoadRotatedClutRow(3, -1, buffer);
    EXPECT_EQ(std::memcmp(buffer, row, sizeof row), 0);
    FieldFx_LoadRotatedClutRow(3, 0, buffer);
    StoreImage(&r, back);
    DrawSync(0);
    EXPECT_EQ(std::memcmp(back, row, sizeof row), 0) << "shift 0 rewrites the row unchanged";
    // Entries 1 to 15 rotate among themselves, so 14 steps up equal one step down: entry 2 lands
    // in 1 and entry 1 wraps to 15. Entry 0 stays put.
    FieldFx_LoadRotatedClutRow(3, 14, buffer);
    StoreImage(&r, back);
    DrawSync(0);
    EXPECT_EQ(back[0], 100);
    EXPECT_EQ(back[15], 101) << "entry 1 moves to entry 15";
    for (int j = 1; j < 15; ++j)
        EXPECT_EQ(back[j], 101 + j) << j;
}

TEST_F(Primitives, GlowLineHasAHaloDrawnBeforeIt)
{
    // The halo takes its texture page from this table entry; a known value makes the expected
    // tpage 001d.
    g_FieldFxTpageTable[1] = 0x1D;
    const uint8_t a_colour[3] = {200, 100, 50}, b_colour[3] = {0, 0, 200};
    const SVector a = {0, 0, 0, 0}, b = {100, 0, 0, 0};
    FieldFx_TransformTranslation(&kOrigin, nullptr);
    // The ends have their own intensities: 64 halves 200, 100, 50 to 100, 50, 25, while 128 keeps
    // the blue end at 200. The halo reaches 16 pixels past each end, from -16 to 116, and is
    // linked after the line so that it lies behind it.
    FieldFx_DrawGlowLine(&a, &b, a_colour, b_colour, 64, 128, FIELDFX_OPAQUE);
    // Angle 0: 16 pixels along x, 8 across; CLUT (32, 470) is 0x7582.
    EXPECT_EQ(Dump(),
              " 250 #0 code 3c rgb 193264 xy -16,8 uv 144,208 clut 7582 rgb 193264 xy -16,-8"
              " uv 159,208 tpage 001d rgb c80000 xy 116,8 uv 144,223 rgb c80000 xy 116,-8"
              " uv 159,223\n"
              " 250 #1 code 50 rgb 193264 xy 0,0 rgb c80000 xy 100,0\n");
    EXPECT_EQ(g_DrawPacketOffset, 32u + 64);
}

TEST_F(Primitives, RibbonLinksEveryQuadButTheLast)
{
    const SVector path[3] = {{0, 0, 0, 0}, {100, 0, 0, 0}, {200, 0, 0, 0}};
    // Count 1 reserves its quad but, being the last, that quad is not linked.
    FieldFx_DrawTexturedRibbon(path, 1, 20, 0, 16, 64, 15, 0x1D, 0x7582, 128, kRed, kBlue,
                               FIELDFX_OPAQUE);
    EXPECT_EQ(Dump(), "") << "one quad draws nothing";
    EXPECT_EQ(g_DrawPacketOffset, 64u);
    // Direction 0 + a quarter turn: the edges lie 10 above and below; point 1
    // is half way from head to tail colour.
    FieldFx_DrawTexturedRibbon(path, 2, 20, 0, 16, 64, 15, 0x1D, 0x7582, 128, kRed, kBlue, 1);
    // The texture width of 64 is shared out over two quads, so this one runs from u 0 to 32, and v
    // spans 16 to 16 + 15. At the middle point red and blue mix to 64 each, printed as 400040.
    EXPECT_EQ(Dump(), " 250 #0 code 3e rgb 000080 xy 0,10 uv 0,16 clut 7582 rgb 000080 xy 0,-10"
                      " uv 0,31 tpage 003d rgb 400040 xy 100,10 uv 32,16 rgb 400040 xy 100,-10"
                      " uv 32,31\n");
    // The second quad is paid for as well, on top of the 64 bytes of the first call.
    EXPECT_EQ(g_DrawPacketOffset, 64u + 2 * 64);
}

TEST_F(Primitives, ShakeStepAlternatesAroundTheBaseOrigin)
{
    // A stand-alone block in place of the real background. Its fields are reached by byte offset
    // through memcpy, so no background type is needed.
    alignas(4) uint8_t bg[64] = {};
    const int16_t base[2] = {10, 20};
    std::memcpy(bg + BG_BASE_ORIGIN, base, sizeof base);
    // The block lives on the stack, so the old pointer must be back in place before the test
    // returns.
    void *saved = g_GameState.field_background;
    g_GameState.field_background = bg;
    struct Case {
        int a, p, k;
        int16_t y;
    };
    // rcos(256) = 3784, rcos(512) = 2896: 100 x those / 4096 = 92 and 70.
    const Case cases[] = {{100, 4, 1, 20 + 92}, {100, 4, 2, 20 - 70}, {100, 4, 0, 20 - 100},
                          {100, 1, 1, 20},      {1000, 0, 3, 128},    {1000, 0, 2, -128}};
    for (const Case &c : cases) {
        // In the first three cases the angle grows by 1024 / 4 = 256 per step, and odd steps add
        // to the base y while even ones subtract: 20 + 92, 20 - 70, 20 - 100. At 1024 the cosine
        // is 0 and y stays 20. An amplitude of 1000 runs into the bounds of -128 and 128.
        Geo_ClipAlternatingArcPoint(c.a, c.p, c.k);
        int16_t origin[2], bounds[4];
        std::memcpy(origin, bg + BG_ORIGIN, sizeof origin);
        std::memcpy(bounds, bg + BG_ORIGIN_BOUNDS, sizeof bounds);
        EXPECT_EQ(origin[0], 10) << c.k;
        EXPECT_EQ(origin[1], c.y) << c.a << " " << c.p << " " << c.k;
        EXPECT_EQ(bounds[0], -128);
        EXPECT_EQ(bounds[1], 128);
    }
    g_GameState.field_background = saved;
}

// Random elements from one seed; the frame's ordering-table hash.
uint64_t RandomFrame(unsigned seed)
{
    g_Frame.Clear();
    g_DrawPacketOffset = 0;
    Lumo_Srand(seed);
    for (int i = 0; i < 20; ++i) {
        // The order of the random calls decides the frame. A braced list is evaluated from left to
        // right, so several calls are fine here; in a plain argument list their order would be
        // unspecified, which is why the draw calls below hold at most one each.
        const SVector at = {int16_t(Lumo_Rand() % 400 - 200), int16_t(Lumo_Rand() % 400 - 200),
                            int16_t(Lumo_Rand() % 400), 1};
        // The count runs from 4 to 11, since fans and rings below 4 draw nothing.
        const int radius = Lumo_Rand() % 200, count = 4 + Lumo_Rand() % 8;
        const uint8_t colour[3] = {uint8_t(Lumo_Rand()), uint8_t(Lumo_Rand()),
                                   uint8_t(Lumo_Rand())};
        switch (Lumo_Rand() % 3) {
        case 0:
            FieldFx_DrawStarFan(&at, radius, radius / 2, count, &at, 4096, 4096, colour, kBlue, 128,
                                Lumo_Rand() % 4);
            break;
        case 1:
            FieldFx_DrawRingBand(&at, radius, radius / 2, count, nullptr, 4096, 4096, colour, kRed,
                                 100, FIELDFX_OPAQUE);
            break;
        default:
            FieldFx_DrawShapeQuads(&at, &at, 4096, 4096, Lumo_Rand() % 256, 0x7C20, 1, 128, colour);
        }
    }
    return OrderingTableHash(0);
}

TEST_F(Primitives, TheSameSeedTwiceGivesTheSameHash)
{
    g_FieldFxSpriteParams.cell_width = g_FieldFxSpriteParams.cell_height = 16;
    // Shape 5 gives four quads per call, which puts more packets into the hash.
    g_FieldFxSpriteParams.shape = 5;
    const uint64_t first = RandomFrame(1234);
    // The table still holds the first frame here. Without this check two empty tables would pass
    // as equal hashes.
    EXPECT_NE(DumpOrderingTable(0), "");
    EXPECT_EQ(RandomFrame(1234), first);
    EXPECT_NE(RandomFrame(99), first);
}

} // namespace
} // namespace fxtest
