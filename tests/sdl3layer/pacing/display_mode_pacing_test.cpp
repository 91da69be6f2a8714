// Display-mode writes and frame pacing in software mode: only a change of
// the refresh rate reconfigures the pacing (and logs it).
#include "lumo/lumo_gpu.h"
#include "platform/sdl3_video.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> s_lines;
void CaptureLog(void *, int, SDL_LogPriority, const char *message)
{
    s_lines.emplace_back(message);
}

int PacingLines()
{
    int n = 0;
    for (const std::string &line : s_lines)
        n += line.find("vsync forced OFF") != std::string::npos;
    return n;
}

TEST(DisplayModePacing, OnlyARateChangeReconfiguresThePacing)
{
    ASSERT_EQ(InitPlatform(), 1);
    ASSERT_TRUE(g_Platform.software_mode);
    SDL_SetLogOutputFunction(CaptureLog, nullptr);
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
        EXPECT_EQ(PacingLines(), s.lines) << s.name;
    }
    SDL_SetLogOutputFunction(nullptr, nullptr);
}

} // namespace
