// Headless platform start, the display state of GP1 commands, the vblank
// counter and the frame captures.
#include "lumo/lumo_gpu.h"
#include "platform/lumo_video.h"
#include "platform/renderers/renderers.h"
#include "platform/sdl3_video.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

// The display state is the platform's: a test that changes it puts it back.
struct DisplayKept {
    // Copied on construction, so declare it before the first display command. The destructor also
    // runs when an ASSERT leaves the test early.
    const decltype(g_Display) saved = g_Display;
    ~DisplayKept() { g_Display = saved; }
};

// Writes a row of pixels through the picked backend, as a VRAM upload does.
void PutPixels(int x, int y, std::vector<uint16_t> pixels)
{
    const Rect r = {int16_t(x), int16_t(y), int16_t(pixels.size()), 1};
    Renderer_Ops()->LoadImage(&r, pixels.data());
}

TEST(HeadlessVideo, SoftwareStartAndFrameCounter)
{
    ASSERT_EQ(InitPlatform(), 1);
    EXPECT_TRUE(g_Platform.software_mode);
    EXPECT_EQ(g_Platform.timing_mode, TIMING_FRAME_COUNTER);
    EXPECT_STREQ(Platform_Backend()->name, "software");
    EXPECT_EQ(Renderer_Ops(), Platform_Backend()->ops);
    // -1 reads the counter without advancing it, while each call with 0 counts one frame.
    const int before = Lumo_VideoVSync(-1);
    for (int i = 0; i < 3; i++)
        Lumo_VideoVSync(0);
    EXPECT_EQ(Lumo_VideoVSync(-1), before + 3);
    EXPECT_EQ(Lumo_VideoVSync(1) & ~0xFFFF, 0);
    EXPECT_EQ(Lumo_VideoVSync(-1), before + 3); // mode 1 presents nothing
}

TEST(HeadlessVideo, HeadlessValueMustBeExactlyOne)
{
    // The value starts with 1 but is not "1", so a prefix match would wrongly choose the software
    // renderer.
    setenv("LUMO_HEADLESS", "10", 1);
    // Without this, InitPlatform would keep the earlier start and not look at the changed
    // variable.
    Platform_ForgetStart();
    InitPlatform(); // a windowed start
    // These checks do not abort the test, so the lines below still restore the headless start for
    // later tests.
    EXPECT_FALSE(g_Platform.software_mode);
    EXPECT_STREQ(Platform_Backend()->name, "gpu");
    setenv("LUMO_HEADLESS", "1", 1);
    Platform_ForgetStart();
    EXPECT_EQ(InitPlatform(), 1);
    EXPECT_TRUE(g_Platform.software_mode);
}

TEST(HeadlessVideo, DisplayModeWords)
{
    DisplayKept kept;
    struct Case {
        const char *name;
        uint32_t word;
        int width, height;
        bool rgb24;
        double rate;
    } cases[] = {
        {"bit 6 wins over bits 0-1", 0x08000043, 368, 240, false, 59.94},
        {"PAL", 0x08000008, 256, 240, false, 50.0},
        {"interlaced 640", 0x08000027, 640, 480, false, 59.94},
        {"24-bit 320", 0x08000011, 320, 240, true, 59.94},
    };
    InitPlatform();
    // Sets the vertical range 16 to 256, whose difference is the height of 240 expected below; the
    // interlaced 640 mode doubles it to 480.
    Lumo_GpuDisplayCommand(0x07000000 | 16 | 256 << 10);
    for (const Case &c : cases) {
        // Bits 0-1 pick the width, bit 3 PAL and bit 4 24-bit colour. In 0x43 bits 0-1 alone would
        // mean 640, but bit 6 forces 368.
        Lumo_GpuDisplayCommand(c.word);
        EXPECT_EQ(g_Display.width, c.width) << c.name;
        EXPECT_EQ(g_Display.height, c.height) << c.name;
        EXPECT_EQ(g_Display.rgb24, c.rgb24) << c.name;
        EXPECT_DOUBLE_EQ(g_Display.rate, c.rate) << c.name;
    }
    // The start packs x in the low 10 bits and y from bit 10 up.
    Lumo_GpuDisplayCommand(0x05000000 | 64 | 128 << 10);
    EXPECT_EQ(g_Display.x, 64);
    EXPECT_EQ(g_Display.y, 128);
}

TEST(HeadlessVideo, CapturesReadTheDisplayArea)
{
    DisplayKept kept;
    Platform_ForgetStart(); // a fresh start clears VRAM
    ASSERT_EQ(InitPlatform(), 1);
    Lumo_GpuDisplayCommand(0x07000000 | 16 | 256 << 10);
    Lumo_GpuDisplayCommand(0x08000001); // 320 x 240, 15-bit
    Lumo_GpuDisplayCommand(0x05000000 | 0 | 256 << 10);
    PutPixels(0, 256, {0x7FFF, 0x0001});
    int w = 0, h = 0;
    unsigned char *frame = Lumo_VideoAllocRenderedFrame(&w, &h);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // Three bytes per pixel: index 0 is the red of the first pixel and index 3 that of the second.
    EXPECT_EQ(frame[0], 255);
    EXPECT_EQ(frame[3], 8); // red 1 of 31 is 8 of 255
    EXPECT_EQ(frame[4], 0);
    std::free(frame);

    // 24-bit: the row is a byte stream; 320 pixels take 480 words.
    PutPixels(0, 256, {0x2211, 0x4433});
    // Word 479 is the last of the row and holds bytes 958 and 959, low byte first. In the same way
    // the first two words give 11 22 33 44, so byte 3 is the second pixel's red.
    PutPixels(479, 256, {0xBBAA});
    unsigned char *rgb = Sdl3Common_ReadRgb24(0, 256, 320, 1);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb[0], 0x11);
    EXPECT_EQ(rgb[3], 0x44);
    EXPECT_EQ(rgb[958], 0xAA);
    EXPECT_EQ(rgb[959], 0xBB);
    std::free(rgb);
    // 683 pixels take 2049 bytes, just over the 2048 of a 1024-word VRAM row.
    EXPECT_EQ(Sdl3Common_ReadRgb24(0, 0, 683, 1), nullptr);
    // Starting at word 600, the 480 words would end at 1080, past the right edge.
    EXPECT_EQ(Sdl3Common_ReadRgb24(600, 0, 320, 1), nullptr);

    EXPECT_EQ(Lumo_VideoAllocRenderedFrame(nullptr, &h), nullptr);
}

TEST(HeadlessVideo, BackdropRefusesBadStrips)
{
    static const unsigned char reference[16] = {};
    // Each refused call differs from the accepted one below in a single number: 300 instead of 20
    // here, 0 instead of 320 next.
    EXPECT_EQ(Lumo_VideoSetRgb24Backdrop("title.webp", reference, 320, 204, 300, 16), -1);
    EXPECT_EQ(Lumo_VideoSetRgb24Backdrop("title.webp", reference, 0, 204, 20, 16), -1);
    // A null name removes the backdrop and succeeds although its sizes are zero.
    EXPECT_EQ(Lumo_VideoSetRgb24Backdrop(nullptr, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(Lumo_VideoSetRgb24Backdrop("title.webp", reference, 320, 204, 20, 16), 0);
    EXPECT_EQ(Lumo_VideoSetRgb24Backdrop(nullptr, nullptr, 0, 0, 0, 0), 0); // none for later tests
}

} // namespace
