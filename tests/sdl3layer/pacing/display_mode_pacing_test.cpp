// Display-mode writes and frame pacing in software mode: only a change of
// the refresh rate reconfigures the pacing (and logs it).
#include "lumo/lumo_gpu.h"
#include "platform/sdl3_video.h"
#include "support/lumo_test_support.h"

#include <gtest/gtest.h>

namespace
{

TEST(DisplayModePacing, OnlyARateChangeReconfiguresThePacing)
{
    ASSERT_EQ(InitPlatform(), 1);
    ASSERT_TRUE(g_Platform.software_mode);
    const LogCapture log;
    struct Step {
        const char *name;
        uint32_t word; // GP1 08 display mode
        int repeats;
        double rate;
        int lines; // pacing lines logged so far
    };
    const Step steps[] = {
        {"NTSC modes at the start-up rate", 0x08000001, 5, 59.94, 0},
        {"another NTSC width and depth", 0x08000013, 3, 59.94, 0},
        {"PAL once", 0x08000008, 1, 50.0, 1},
        {"PAL again, other widths", 0x08000009, 4, 50.0, 1},
        {"back to NTSC", 0x08000000, 3, 59.94, 2},
    };
    for (const Step &s : steps) {
        for (int i = 0; i < s.repeats; i++)
            Lumo_GpuDisplayCommand(s.word);
        EXPECT_DOUBLE_EQ(g_Display.rate, s.rate) << s.name;
        EXPECT_DOUBLE_EQ(g_Display.period, 1e6 / s.rate) << s.name;
        EXPECT_EQ(log.Count("vsync forced OFF"), s.lines) << s.name;
    }
}

} // namespace
