// The GPU backend's translation of GP0 packets into the vertex batch, on the
// CPU alone: no platform is started, so a flush only empties the batch.
// Expected values are worked out by hand from the packet layouts.
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "lumo/pgxp.h"

#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Each test feeds packet words to GpuPrim_Translate, mostly through Push, and then reads what the
// translation left in the global vertex and index arrays and in g_GpuState. Since primitives are
// appended to one shared batch, a test that loops over cases resets the state before each packet
// so that its vertices start again at index 0. Tests without such a reset count on from the
// earlier packets, as when a rectangle after a triangle starts at vertex 3.
class GpuBatch : public vqtest::PlatformTest
{
  protected:
    // Drawing state, video settings and display area are global, so each test starts from the same
    // 320x240 picture at the VRAM origin; the widescreen figures below depend on that size.
    void SetUp() override
    {
        GpuState_Reset();
        VideoSettings_Reset();
        g_Display.x = 0, g_Display.y = 0, g_Display.width = 320, g_Display.height = 240;
        g_Display.rgb24 = false;
    }

    // Translates one packet: the words it used.
    int Push(const std::vector<uint64_t> &words)
    {
        packet = words;
        return GpuPrim_Translate(packet.data(), int(packet.size()));
    }

    // Counts from the start of the batch, not from the latest packet.
    const GpuVertex &V(int i) const { return g_GpuVertices[i]; }

    std::vector<uint64_t> packet;
};

using vqtest::Xy;

// used is the translation's return value, by which a caller steps to the next packet; the other
// two are the batch totals afterwards.
struct WordsCase {
    const char *name;
    std::vector<uint64_t> words;
    int used, vertices, indices;
};

// Polygons get three separate vertices per triangle, so a quad takes 6. Rectangles and line
// segments share corners, at 4 vertices and 6 indices each: a polyline of 3 points has 2 segments,
// hence 8 and 12. The terminator counts as a used word, and an unsupported code still uses one
// word, so a loop over packets moves on.
TEST_F(GpuBatch, WordsVerticesAndIndicesPerCommand)
{
    const uint64_t t = 0x12345678; // a texture word
    const std::vector<WordsCase> cases = {
        {"flat triangle", {0x20FF0000, Xy(0, 0), Xy(8, 0), Xy(0, 8)}, 4, 3, 3},
        {"gouraud textured quad",
         {0x3C808080, Xy(0, 0), t, 0x808080, Xy(8, 0), t, 0x808080, Xy(0, 8), t, 0x808080, Xy(8, 8),
          t},
         12,
         6,
         6},
        {"flat polyline of 3", {0x48FFFFFF, Xy(0, 0), Xy(4, 0), Xy(4, 4), 0x55555555}, 5, 8, 12},
        {"flat polyline of 4",
         {0x4CFFFFFF, Xy(0, 0), Xy(4, 0), Xy(4, 4), Xy(0, 4), 0x55555555},
         6,
         12,
         18},
        {"gouraud polyline of 3",
         {0x58FFFFFF, Xy(0, 0), 0xFF, Xy(4, 0), 0xFF00, Xy(4, 4), 0x55555555},
         7,
         8,
         12},
        {"gouraud polyline of 4",
         {0x5CFFFFFF, Xy(0, 0), 0xFF, Xy(4, 0), 0xFF00, Xy(4, 4), 0xFF0000, Xy(0, 4), 0x55555555},
         9,
         12,
         18},
        {"textured 16x16 sprite", {0x7C808080, Xy(0, 0), t}, 3, 4, 6},
        {"variable rectangle", {0x60FFFFFF, Xy(0, 0), Xy(5, 7)}, 3, 4, 6},
        {"unsupported code", {0x1F000000}, 1, 0, 0},
    };
    for (const WordsCase &c : cases) {
        GpuState_Reset();
        EXPECT_EQ(Push(c.words), c.used) << c.name;
        EXPECT_EQ(g_GpuState.vertex_count, c.vertices) << c.name;
        EXPECT_EQ(g_GpuState.index_count, c.indices) << c.name;
    }
}

TEST_F(GpuBatch, SemiTransparentQuadMarksItsSecondTriangle)
{
    Push({0x2AFFFFFF, Xy(0, 0), Xy(8, 0), Xy(0, 8), Xy(8, 8)});
    // Only vertex 3, the first of the second triangle, has the low bit set as well as 0x80.
    const uint8_t want[6] = {0x80, 0x80, 0x80, 0x81, 0x80, 0x80};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(V(i).mark, want[i]) << "vertex " << i;
    // The second triangle is the quad's vertices 1, 3, 2.
    EXPECT_EQ(V(3).x, 8);
    EXPECT_EQ(V(3).y, 0);
    EXPECT_EQ(V(4).x, 8);
    EXPECT_EQ(V(4).y, 8);
    EXPECT_EQ(V(5).x, 0);
    EXPECT_EQ(V(5).y, 8);
}

// Command 0x25 is the textured triangle 0x24 with the raw bit set. The packet's colour 12AB34 is
// dropped for 128 in each channel, the value at which modulation leaves a texel unchanged.
TEST_F(GpuBatch, RawTexturedTriangleIsWhateverTheColourNeutral)
{
    Push({0x2512AB34, Xy(0, 0), 0x00000000, Xy(8, 0), 0x00000000, Xy(0, 8), 0});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(V(i).r, 128) << i;
        EXPECT_EQ(V(i).g, 128) << i;
        EXPECT_EQ(V(i).b, 128) << i;
    }
}

// The far depth goes to vertex 1 and the near one to vertices 0 and 2.
struct DepthCase {
    const char *name;
    float w_near, w_far;
    float want_near, want_far;
};

// The limit itself still passes: 8 / 1 keeps both depths, while 9 / 1 gives the far vertex the
// near depth of 1.
TEST_F(GpuBatch, PreciseDepthRangeAboveEightFlattensTheTriangle)
{
    const DepthCase cases[] = {{"ratio 9", 1.0f, 9.0f, 1.0f, 1.0f},
                               {"ratio 8", 1.0f, 8.0f, 1.0f, 8.0f}};
    Lumo_PgxpSetActive(1);
    for (const DepthCase &c : cases) {
        GpuState_Reset();
        g_Video.geometry_applied = true; // model vertices keep their depth
        packet = {0x20FFFFFF, Xy(0, 0), Xy(8, 0), Xy(0, 8)};
        const float w[3] = {c.w_near, c.w_far, c.w_near};
        // Each precise position is stored with the address and value of its vertex word, so the
        // packet is translated in place, from the same storage.
        for (int i = 0; i < 3; ++i)
            Lumo_GteStorePgxpVertex(&packet[1 + i], int32_t(packet[1 + i]), 0.25f, 0.5f, w[i]);
        GpuPrim_Translate(packet.data(), int(packet.size()));
        EXPECT_FLOAT_EQ(V(0).pgxp[2], c.want_near) << c.name;
        EXPECT_FLOAT_EQ(V(1).pgxp[2], c.want_far) << c.name;
        EXPECT_FLOAT_EQ(V(0).pgxp[0], 0.25f) << c.name << ": the precise x stays";
    }
    // The switch is global and would otherwise stay on for later tests.
    Lumo_PgxpSetActive(0);
}

// Both end points are drawn, so the quad reaches one past the far end: x 10 to 20 becomes 10 to
// 21, and the thickness adds one row, y 5 to 6.
TEST_F(GpuBatch, LinesBecomeOnePixelQuads)
{
    struct LineCase {
        const char *name;
        int x0, y0, x1, y1;
        int want[4][2];
    };
    const LineCase cases[] = {
        {"horizontal", 10, 5, 20, 5, {{10, 5}, {21, 5}, {21, 6}, {10, 6}}},
        {"vertical", 10, 5, 10, 15, {{10, 5}, {10, 16}, {11, 16}, {11, 5}}},
    };
    for (const LineCase &c : cases) {
        GpuState_Reset();
        Push({0x40FFFFFF, Xy(c.x0, c.y0), Xy(c.x1, c.y1)});
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(V(i).x, c.want[i][0]) << c.name << " vertex " << i;
            EXPECT_EQ(V(i).y, c.want[i][1]) << c.name << " vertex " << i;
        }
        // Two triangles, 0 1 2 and 3 0 2, share the diagonal between corners 0 and 2.
        const uint16_t order[6] = {0, 1, 2, 3, 0, 2};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(g_GpuIndices[i], order[i]) << c.name;
    }
}

TEST_F(GpuBatch, AtlasCellCoordinates)
{
    GpuPrim_SelectAtlas({0, 241, 0, 0, 0});
    Push({0x7C808080, Xy(0, 0), 0});
    // Vertices 0 and 3 are opposite corners; the cell runs from 70 to 134, 64 units each way,
    // divided by 16320 across and 8160 down.
    EXPECT_FLOAT_EQ(V(0).hd[0], 70.0f / 16320.0f);
    EXPECT_FLOAT_EQ(V(0).hd[1], 70.0f / 8160.0f);
    EXPECT_FLOAT_EQ(V(3).hd[0], 134.0f / 16320.0f);
    EXPECT_FLOAT_EQ(V(3).hd[1], 134.0f / 8160.0f);
    // The selection is one-shot: the next sprite has no cell.
    GpuState_Reset();
    Push({0x7C808080, Xy(0, 0), 0});
    EXPECT_EQ(V(0).hd[0], 0.0f);
}

// A fill as wide as the drawing area grows by k on both sides: with k = 54 it runs from -54 to
// 374, and the field flag adds 3 more per side.
TEST_F(GpuBatch, WidescreenWidensFullWidthFills)
{
    struct WideCase {
        const char *name;
        bool field;
        int k;
    };
    const WideCase cases[] = {{"plain", false, 54}, {"field flag", true, 57}};
    for (const WideCase &c : cases) {
        GpuState_Reset();
        g_Video.widescreen = true;
        g_Video.widescreen_field = c.field;
        g_GpuState.area_x1 = 319, g_GpuState.area_y1 = 239;
        Push({0x60202020, Xy(0, 0), Xy(320, 240)});
        EXPECT_EQ(V(0).x, -c.k) << c.name;
        EXPECT_EQ(V(1).x, 320 + c.k) << c.name;
        EXPECT_FLOAT_EQ(V(3).pgxp[0], float(320 + c.k)) << c.name;
        // A narrower fill is left alone.
        GpuState_Reset();
        g_GpuState.area_x1 = 319, g_GpuState.area_y1 = 239;
        // Spans x 1 to 319, so missing column 0 alone is enough to keep it unwidened.
        Push({0x60202020, Xy(1, 0), Xy(319, 240)});
        EXPECT_EQ(V(0).x, 1) << c.name;
    }
}

TEST_F(GpuBatch, TexturedPolygonKeepsTheDrawingPage)
{
    const uint16_t e1 = 0x0A5;
    Draw_SetTexpageMode(&e1);
    // Its own page 0x01F comes from the second texture word.
    Push({0x24808080, Xy(0, 0), 0x00000000, Xy(8, 0), 0x001F0000, Xy(0, 8), 0});
    // The polygon's own page, from the upper half of its second texture word, reaches its vertices
    // but leaves the drawing page at 0x0A5, which the rectangle after it takes up.
    EXPECT_EQ(V(0).texword, 0x001F | GPU_TEXWORD_POLYGON);
    EXPECT_EQ(g_GpuState.texture_page, 0x0A5u);
    EXPECT_TRUE(g_GpuState.textured);
    Push({0x60FFFFFF, Xy(0, 0), Xy(4, 4)});
    EXPECT_EQ(V(3).texword, 0x0A5 | GPU_TEXWORD_UNTEXTURED);
    EXPECT_EQ(V(3).clut, 0xFFFF);
}

TEST_F(GpuBatch, BatchRollsOverBeforeTheLastSixVertices)
{
    struct RolloverCase {
        const char *name;
        uint16_t queued;
        uint16_t after;
    };
    // Room for six vertices is required whatever the primitive needs: 4090 + 6 = 4096 fits, but
    // 4091 + 6 does not, though a triangle adds only 3. The batch is then flushed and the triangle
    // is its first content.
    const RolloverCase cases[] = {{"4090 queued joins", 4090, 4093},
                                  {"4091 queued starts anew", 4091, 3}};
    for (const RolloverCase &c : cases) {
        GpuState_Reset();
        g_GpuState.vertex_count = c.queued;
        Push({0x20FF0000, Xy(0, 0), Xy(8, 0), Xy(0, 8)});
        EXPECT_EQ(g_GpuState.vertex_count, c.after) << c.name;
    }
}

TEST_F(GpuBatch, ResetBufferDropsQueuedPrimitives)
{
    Push({0x20FF0000, Xy(0, 0), Xy(8, 0), Xy(0, 8)});
    Push({0x7C808080, Xy(0, 0), 0});
    // Three triangle vertices plus four sprite corners; the assertion makes sure there is
    // something to drop.
    ASSERT_EQ(g_GpuState.vertex_count, 7);
    Draw_ResetBuffer();
    EXPECT_EQ(g_GpuState.vertex_count, 0);
    EXPECT_EQ(g_GpuState.index_count, 0);
    EXPECT_FALSE(g_GpuState.textured);
}

TEST_F(GpuBatch, TextureWindowWord)
{
    struct WindowCase {
        const char *name;
        uint32_t mask_x, mask_y, offset_x, offset_y;
        uint8_t want[4];
    };
    // Mask and offset count in steps of 8 texels. The first two bytes are the inverted masks, the
    // last two the offsets: mask 0x03 becomes 0x18 and inverts to 0xE7, offset 0x02 becomes 0x10.
    const WindowCase cases[] = {
        {"u window", 0x1F, 0, 0x1F, 0, {0x07, 0xFF, 0xF8, 0x00}},
        {"none", 0, 0, 0, 0, {0xFF, 0xFF, 0x00, 0x00}},
        {"both", 0x03, 0x01, 0x02, 0x01, {0xE7, 0xF7, 0x10, 0x08}},
    };
    for (const WindowCase &c : cases) {
        Draw_SetTextureWindow(c.mask_x, c.mask_y, c.offset_x, c.offset_y);
        GpuState_Reset();
        // Set again after the reset, so that this window is in force when the packet is
        // translated.
        Draw_SetTextureWindow(c.mask_x, c.mask_y, c.offset_x, c.offset_y);
        Push({0x60FFFFFF, Xy(0, 0), Xy(4, 4)});
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(V(0).twin[i], c.want[i]) << c.name << " byte " << i;
    }
    // u 0x13 through the first window reads column (0x13 & 0x07) | 0xF8.
    EXPECT_EQ((0x13 & 0x07) | 0xF8, 0xFB);
}

TEST_F(GpuBatch, OffsetKeepsTenAndNineBits)
{
    // 0x7FF has eleven bits set, more than either axis keeps.
    Draw_SetOffset(0x7FF, 0x7FF);
    EXPECT_EQ(g_GpuState.offset_x, 1023u);
    EXPECT_EQ(g_GpuState.offset_y, 511u);
}

TEST_F(GpuBatch, GouraudTrianglePlaneReproducesTheVertexColours)
{
    // Red 0 at (0,0), 64 at (8,0), 128 at (0,8): 8 per pixel either way.
    Push({0x30000000, Xy(0, 0), 0x000040, Xy(8, 0), 0x000080, Xy(0, 8)});
    // Steps are fixed point with 4096 as one: red rises 64 over 8 pixels in x, or 8 per pixel, and
    // 128 over 8 in y, or 16.
    EXPECT_EQ(V(0).gradient_rg[0], 8 * 4096);
    EXPECT_EQ(V(0).gradient_rg[1], 16 * 4096);
    // The plane carries an extra half, so the vertex reds 0, 64 and 128 come out as 0.5, 64.5 and
    // 128.5.
    EXPECT_FLOAT_EQ(V(0).polygon_rgb[0], 0.5f);
    EXPECT_FLOAT_EQ(V(1).polygon_rgb[0], 64.5f);
    EXPECT_FLOAT_EQ(V(2).polygon_rgb[0], 128.5f);
    EXPECT_EQ(V(0).coverage_c[2], 1);
    EXPECT_EQ(V(0).coverage_c[3], 64);
}

} // namespace
