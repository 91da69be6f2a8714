// The RGB24 backdrop and the HD title composite of the GPU renderer, with the
// title picture written by tools/atlas_fixture (64 x 32, blue).
#include "platform/lumo_sprite_atlas.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_video.h"
#include "support/platform_support.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Checks the title backdrop through the frame the renderer hands back, not through its internal
// state. Both tests use a title.png that the fixture writes into a temporary directory before the
// platform starts. One sets the backdrop repeatedly to see what is kept and what is refused. The
// other loads a 24-bit display into video memory, sets a reference strip beside it, and compares
// single pixels of the composite. The backdrop is cleared before and after each test, so neither
// sees the other's.
class Backdrop : public vqtest::PlatformTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(vqtest::BuildAtlasFixtures(dir.path()));
        ASSERT_EQ(vqtest::StartPlatform("gpu"), 1) << g_Platform.start_error;
        Lumo_GpuSetSpriteAtlasesEnabled(1);
        Lumo_VideoSetRgb24Backdrop(nullptr, nullptr, 0, 0, 0, 0);
    }
    void TearDown() override { Lumo_VideoSetRgb24Backdrop(nullptr, nullptr, 0, 0, 0, 0); }

    vqtest::TempDir dir{"backdrop"};
};

TEST_F(Backdrop, SetTwiceKeepsTheLoadedPicture)
{
    const std::string path = dir.path() + "/title.png";
    const std::vector<unsigned char> strip(16 * 8 * 3, 7);
    EXPECT_EQ(Lumo_VideoSetRgb24Backdrop(path.c_str(), strip.data(), 16, 8, 0, 0), 1);
    // With the file gone, the next call can return 1 only by using the picture already loaded for
    // this path.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_EQ(Lumo_VideoSetRgb24Backdrop(path.c_str(), strip.data(), 16, 8, 0, 0), 1)
        << "not read again";
    EXPECT_EQ(Lumo_VideoSetRgb24Backdrop(path.c_str(), strip.data(), 16, 8, 500, 5), -1)
        << "rows past 512";
}

TEST_F(Backdrop, TitleCompositeIsHdWhereTheDisplayMatchesTheReference)
{
    // A 16 x 8 24-bit display of colour (10, 20, 30) with one red pixel at (5, 3).
    std::vector<unsigned char> bytes(24 * 2 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            unsigned char *p = &bytes[size_t(y) * 48 + size_t(x) * 3];
            const bool red = x == 5 && y == 3;
            p[0] = red ? 200 : 10, p[1] = red ? 0 : 20, p[2] = red ? 0 : 30;
        }
    std::vector<uint16_t> words(24 * 8);
    // Video memory takes 16-bit words, low byte first: the first pixel's 10 and 20 become 10 | 20
    // << 8 = 5130.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    // The width counts 16-bit words, not pixels: 16 pixels x 3 bytes = 48 bytes = 24 words a row.
    const Rect at = {0, 0, 24, 8};
    Renderer_Ops()->LoadImage(&at, words.data());
    vqtest::SetDisplay(16, 8);
    g_Display.x = g_Display.y = 0;
    g_Display.rgb24 = true;
    // The strip is the display without its red pixel, so (5, 3) is the one place where the two
    // differ.
    std::vector<unsigned char> strip(16 * 8 * 3);
    for (size_t i = 0; i < strip.size(); i += 3)
        strip[i] = 10, strip[i + 1] = 20, strip[i + 2] = 30;
    ASSERT_EQ(
        Lumo_VideoSetRgb24Backdrop((dir.path() + "/title.png").c_str(), strip.data(), 16, 8, 0, 0),
        1);
    int w = 0, h = 0;
    unsigned char *frame = Lumo_VideoAllocRenderedFrame(&w, &h);
    ASSERT_NE(frame, nullptr);
    // The picture is 32 rows for 8 display rows: blocks of 4.
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 32);
    auto pixel = [&](int x, int y) {
        const unsigned char *p = frame + (size_t(y) * w + size_t(x)) * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // 21 / 4 = 5 and 13 / 4 = 3, so this sample lies in the block of the red pixel.
    EXPECT_EQ(pixel(21, 13), (std::vector<int>{200, 0, 0})) << "the native pixel that differs";
    EXPECT_EQ(pixel(2, 2), (std::vector<int>{0, 0, 255})) << "HD where the display matches";
    // Column 24 starts the next block, 24 / 4 = 6, which shows that the mismatch does not spread
    // to its neighbour.
    EXPECT_EQ(pixel(24, 13), (std::vector<int>{0, 0, 255}));
    std::free(frame);

    // With the atlases off the frame is the console's own picture.
    Lumo_GpuSetSpriteAtlasesEnabled(0);
    frame = Lumo_VideoAllocRenderedFrame(&w, &h);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    std::free(frame);
    Lumo_GpuSetSpriteAtlasesEnabled(1);
}

} // namespace
