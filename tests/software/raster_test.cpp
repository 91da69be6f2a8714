// Software rasteriser rules through its own operations: state, fills and
// transfers, polygons, lines and rectangles, blending, dithering and masks.
#include "platform/lumo_video.h"
#include "platform/renderers/software/software.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

class Raster : public ::testing::Test
{
  protected:
    // VRAM, the rasteriser's state and the dithering mode are the platform's:
    // each test starts from a cleared rasteriser and puts them back.
    void SetUp() override
    {
        vram_.assign(g_SoftVram, g_SoftVram + SOFT_VRAM_WIDTH * SOFT_VRAM_HEIGHT);
        state_ = g_SoftState;
        dithering_ = Lumo_VideoGetDitheringMode();
        SoftwareRasterizer_Reset();
        Lumo_VideoSetDitheringMode(0);
    }
    void TearDown() override
    {
        std::copy(vram_.begin(), vram_.end(), g_SoftVram);
        g_SoftState = state_;
        Lumo_VideoSetDitheringMode(dithering_);
    }

  private:
    std::vector<uint16_t> vram_;
    SoftwareRasterizerState state_{};
    unsigned dithering_ = 0;
};

uint16_t &Px(int x, int y)
{
    return g_SoftVram[y * 1024 + x];
}
uint16_t Rgb(int r, int g, int b)
{
    return uint16_t(r | g << 5 | b << 10);
}
uint64_t Xy(int x, int y)
{
    return uint32_t(uint16_t(x) & 0x7FF) | uint32_t(uint16_t(y) & 0x7FF) << 16;
}
int Push(std::vector<uint64_t> words)
{
    return Software_PushPrim(words.data(), int(words.size()));
}
void Page(uint16_t value)
{
    Software_SetTexpageMode(&value);
}
int CountSet(int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            n += Px(x, y) != 0;
    return n;
}

TEST_F(Raster, StateOperations)
{
    EXPECT_EQ(Software_SetHorizontalGrid(0, 5), -1);
    EXPECT_EQ(Software_SetHorizontalGrid(5, 0), -1);
    EXPECT_EQ(g_SoftState.grid_divisor, 1u);
    EXPECT_EQ(g_SoftState.grid_multiplier, 1u);
    Software_SetOffset(0x400, 0x7FF);
    EXPECT_EQ(g_SoftState.offset_x, -1024);
    EXPECT_EQ(g_SoftState.offset_y, -1);
    Software_SetTextureWindow(0x1F, 0, 0x1F, 0);
    EXPECT_EQ(g_SoftState.window_and_x, 0x07);
    EXPECT_EQ(g_SoftState.window_or_x, 0xF8);
    Page(0x3FF);
    Software_Reset();
    EXPECT_EQ(g_SoftState.texture_page, 0u);
    EXPECT_TRUE(g_SoftState.dither);
    EXPECT_EQ(g_SoftState.window_and_x, 0x07);
    EXPECT_EQ(Software_ExequeSync(), 0);
}

TEST_F(Raster, FillsCutAtTheEdgesAndHonourMasks)
{
    Rect r = {1020, 0, 16, 1};
    Software_ClearImage(&r, 255, 255, 255);
    EXPECT_EQ(CountSet(1020, 0, 1024, 1), 4);
    EXPECT_EQ(CountSet(0, 0, 12, 1), 0);
    r = {-4, -4, 8, 8};
    Software_ClearImage(&r, 8, 16, 24);
    EXPECT_EQ(Px(3, 3), Rgb(1, 2, 3));
    EXPECT_EQ(CountSet(0, 0, 8, 8), 16);

    Px(50, 50) = 0x8001;
    Software_SetMask(0, 1);
    r = {50, 50, 2, 1};
    Software_ClearImage(&r, 255, 0, 0);
    EXPECT_EQ(Px(50, 50), 0x8001);
    EXPECT_EQ(Px(51, 50), 31);
    Software_SetMask(1, 0);
    Software_ClearImage(&r, 0, 255, 0);
    EXPECT_EQ(Px(50, 50), 0x8000 | Rgb(0, 31, 0));
}

TEST_F(Raster, UploadsReadsAndCopies)
{
    const uint16_t four[4] = {1, 2, 3, 4};
    Rect r = {1022, 0, 4, 1};
    Software_SetMask(0, 1);
    Px(1022, 0) = 0x8000; // uploads ignore the check mask
    Software_LoadImage(&r, four);
    EXPECT_EQ(Px(1022, 0), 1);
    EXPECT_EQ(Px(1023, 0), 2);
    EXPECT_EQ(Px(0, 1), 0);

    Px(1023, 511) = 0x1234;
    uint16_t out[4] = {9, 9, 9, 9};
    r = {1023, 511, 2, 2};
    Software_StoreImage(&r, out);
    EXPECT_EQ(out[0], 0x1234);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);

    // Copying (0,0,8,8) to (0,4) top row first repeats rows 0..3.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            Px(x, y) = uint16_t(100 + y);
    r = {0, 0, 8, 8};
    Software_MoveImage(&r, 0, 4);
    const int want[12] = {100, 101, 102, 103, 100, 101, 102, 103, 100, 101, 102, 103};
    for (int y = 0; y < 12; y++)
        EXPECT_EQ(Px(3, y), want[y]) << "row " << y;

    r = {0, 0, 16, 1};
    Software_MoveImage(&r, 1020, 20);
    EXPECT_EQ(CountSet(1020, 20, 1024, 21), 4);
    EXPECT_EQ(CountSet(0, 21, 16, 22), 0);
}

TEST_F(Raster, TriangleCoverage)
{
    // (0,0),(4,0),(0,4): x + y < 4 only.
    EXPECT_EQ(Push({0x20FFFFFF, Xy(0, 0), Xy(4, 0), Xy(0, 4)}), 4);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(Px(x, y) != 0, x + y < 4) << x << "," << y;
    // Vertex x 0x400 is -1024: with offset 1023 it lands at x = -1, and
    // only the columns from 0 on are drawn (3 + 2 + 1 pixels).
    Software_SetOffset(1023, 0);
    Push({0x20FFFFFF, Xy(0x400, 20), Xy(0x404, 20), Xy(0x400, 24)});
    EXPECT_NE(Px(0, 20), 0);
    EXPECT_EQ(CountSet(0, 20, 8, 24), 6);
    // Too few words: nothing drawn, the rest used.
    EXPECT_EQ(Push({0x20FFFFFF, Xy(100, 100)}), 2);
    EXPECT_EQ(Push({0x02000000}), 1);
}

TEST_F(Raster, GouraudDitherFollowsTheMatrix)
{
    const int matrix[4][4] = {{-4, 0, -3, 1}, {2, -2, 3, -1}, {-3, 1, -4, 0}, {3, -1, 2, -2}};
    Page(0x200);
    auto draw = [] {
        // A 16x16 quad of one gouraud colour 102 (so every pixel sees the offset).
        Push({0x38000066, Xy(0, 0), 0x66, Xy(16, 0), 0x66, Xy(0, 16), 0x66, Xy(16, 16)});
    };
    draw();
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(Px(x, y), (102 + matrix[y & 3][x & 3]) >> 3) << x << "," << y;
    Lumo_VideoSetDitheringMode(1);
    draw();
    EXPECT_EQ(CountSet(0, 0, 16, 16), 256);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(Px(x, y), 102 >> 3);
    Lumo_VideoSetDitheringMode(0);
    // A flat polygon is never dithered.
    Push({0x28000066, Xy(20, 0), Xy(36, 0), Xy(20, 16), Xy(36, 16)});
    for (int x = 20; x < 36; x++)
        ASSERT_EQ(Px(x, 5), 102 >> 3);
}

TEST_F(Raster, TexelsModulationAndBlending)
{
    // A 15-bit texture page at x 512: texels 0x0000, 0x8000, 0x0010 (red 16), red 16 | bit 15.
    Px(512, 0) = 0x0000, Px(513, 0) = 0x8000, Px(514, 0) = 0x0010, Px(515, 0) = 0x8010;
    Page(0x100 | 8);
    for (int x = 0; x < 4; x++)
        Px(x, 40) = Rgb(10, 10, 10);
    // Textured rectangle 4x1, colour 128 (unchanged), semi average.
    Page(0x100 | 8 | 0 << 5);
    EXPECT_EQ(Push({0x66808080, Xy(0, 40), 0, 0x00010004}), 4);
    EXPECT_EQ(Px(0, 40), Rgb(10, 10, 10));       // texel 0: transparent
    EXPECT_EQ(Px(1, 40), 0x8000 | Rgb(5, 5, 5)); // black, bit 15: blended
    EXPECT_EQ(Px(2, 40), 16);                    // bit 15 clear: opaque although semi
    EXPECT_EQ(Px(3, 40), 0x8000 | Rgb(13, 5, 5));

    // Modulation by 255 nearly doubles and clamps.
    Px(514, 0) = Rgb(10, 20, 1);
    Push({0x64FFFFFF, Xy(0, 50), 0x02, 0x00010001});
    EXPECT_EQ(Px(0, 50), Rgb(19, 31, 1));

    struct Case {
        const char *name;
        uint16_t mode;
        uint16_t dst, want;
    } modes[] = {
        {"subtract clamps at 0", 2, Rgb(4, 20, 0), Rgb(0, 12, 0)},
        {"add a quarter", 3, Rgb(4, 20, 0), Rgb(6, 22, 2)},
        {"add clamps at 31", 1, Rgb(30, 30, 30), Rgb(31, 31, 31)},
    };
    for (const Case &c : modes) {
        Px(0, 60) = c.dst;
        Page(uint16_t(c.mode << 5));
        Push({0x6A404040, Xy(0, 60)}); // semi 1x1 tile of 8,8,8 (5-bit)
        EXPECT_EQ(Px(0, 60), c.want) << c.name;
    }
}

TEST_F(Raster, MaskBits)
{
    Px(5, 5) = 0x8000 | 3;
    Software_SetMask(0, 1);
    Push({0x20FFFFFF, Xy(0, 0), Xy(10, 0), Xy(0, 10)});
    EXPECT_EQ(Px(5, 4), 0x7FFF);
    Push({0x40FFFFFF, Xy(0, 5), Xy(9, 5)});
    Push({0x60FFFFFF, Xy(0, 0), 0x000A000A});
    EXPECT_EQ(Px(5, 5), 0x8000 | 3);
    Software_SetMask(1, 0);
    Push({0x68000010, Xy(20, 20)});
    EXPECT_EQ(Px(20, 20), 0x8002);
}

TEST_F(Raster, LinesAndPolylines)
{
    EXPECT_EQ(Push({0x40FFFFFF, Xy(0, 0), Xy(3, 0)}), 3);
    EXPECT_EQ(CountSet(0, 0, 10, 10), 4);
    Push({0x40FFFFFF, Xy(20, 0), Xy(20, 0)});
    EXPECT_EQ(CountSet(20, 0, 30, 10), 1);
    Push({0x40FFFFFF, Xy(40, 0), Xy(36, 9)}); // steep: one pixel per row
    EXPECT_EQ(CountSet(30, 0, 50, 10), 10);

    // Three vertices with a wrong terminator: nothing, 5 words (or all there are).
    EXPECT_EQ(Push({0x48FFFFFF, Xy(0, 100), Xy(5, 100), Xy(5, 105), 0x12345678, 0}), 5);
    EXPECT_EQ(Push({0x48FFFFFF, Xy(0, 100), Xy(5, 100), Xy(5, 105)}), 4);
    EXPECT_EQ(CountSet(0, 100, 10, 110), 0);
    // Four gouraud vertices with the terminator: 1 + 1 + 3 * 2 + 1 words.
    EXPECT_EQ(Push({0x5CFFFFFF, Xy(0, 100), 0xFFFFFF, Xy(4, 100), 0xFFFFFF, Xy(4, 104), 0xFFFFFF,
                    Xy(0, 104), 0x55555555}),
              9);
    // Three segments: 5 across, 4 more down, 4 more back (a leftward segment
    // starts one pixel short of its first point, which the downward one drew).
    EXPECT_EQ(CountSet(0, 100, 10, 110), 13);
    // The 01 form takes the next word as its terminator unchecked.
    EXPECT_EQ(Push({0x44FFFFFF, Xy(0, 200), Xy(2, 200), 0x12345678}), 4);
    EXPECT_EQ(CountSet(0, 200, 10, 201), 3);
}

TEST_F(Raster, TexturedRectangles)
{
    // u 250..255 then 0..9 of a 15-bit page at x 0 (columns hold their index + 1).
    for (int u = 0; u < 256; u++)
        Px(u, 300) = uint16_t(u + 1);
    Page(0x100 | (300 >= 256 ? 0x10 : 0) | 0x1000); // x-flip bit 12 is not applied
    Software_SetOffset(0, 0);
    Push({0x65000000, Xy(500, 10), uint64_t(250 | (300 - 256) << 8), 0x00010010});
    for (int j = 0; j < 16; j++)
        EXPECT_EQ(Px(500 + j, 10), ((250 + j) & 255) + 1) << j;

    // Window: AND 0x07 / OR 0xF8 reads column 0xFB for u = 0x13.
    Software_SetTextureWindow(0x1F, 0, 0x1F, 0);
    Push({0x6D000000, Xy(600, 10), uint64_t(0x13 | (300 - 256) << 8)});
    EXPECT_EQ(Px(600, 10), 0xFB + 1);
}

TEST_F(Raster, PixelsSeeWhatTheSamePrimitiveDrewBeforeThem)
{
    // A raw 4x1 sprite at (1, row) reads texel u = x - 1: on a 15-bit page
    // over its own row each pixel reads the one it just drew; with a 4-bit
    // page (texel index u) and the CLUT on the drawn row, each pixel reads the
    // CLUT entry just drawn. Either way the first value runs along the row.
    struct Case {
        const char *name;
        uint16_t page;
        int row;
        uint32_t clut;
    } cases[] = {
        {"15-bit texels under the sprite", 0x100, 10, 0},
        {"CLUT entries under the sprite", 0x001, 30, 30u << 6},
    };
    for (const Case &c : cases) {
        SoftwareRasterizer_Reset();
        for (int x = 0; x < 5; x++)
            Px(x, c.row) = uint16_t(5 + x);
        Px(64, 20) = 0x3210; // 4-bit texels u 0..3 at (64, 20) are indices 0..3
        Page(c.page);
        const uint32_t v = c.page == 0x100 ? uint32_t(c.row) : 20u;
        Push({0x65000000, Xy(1, c.row), v << 8 | c.clut << 16, 0x00010004});
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(Px(x, c.row), 5) << c.name << ", x " << x;
    }
}

TEST_F(Raster, DrawsUpToTheLastVramPixel)
{
    Px(1019, 511) = 0x1234;
    Push({0x60FFFFFF, Xy(1020, 511), 0x00020010}); // 16x2 tile: 4x1 of it lands
    EXPECT_EQ(Px(1019, 511), 0x1234);
    for (int x = 1020; x < 1024; x++)
        EXPECT_EQ(Px(x, 511), 0x7FFF) << x;
    EXPECT_EQ(CountSet(0, 0, 16, 1), 0);
    // A triangle whose top edge runs along the last row past the right edge
    // fills that row from its left corner to the edge.
    Software_SetOffset(1000, 0);
    Push({0x20000010, Xy(16, 511), Xy(30, 511), Xy(16, 514)});
    EXPECT_EQ(Px(1015, 511), 0);
    for (int x = 1016; x < 1024; x++)
        EXPECT_EQ(Px(x, 511), 2) << x;
}

} // namespace
