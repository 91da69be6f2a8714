// The rendered frame of the GPU renderer: its size follows the internal
// scale and the widescreen view.
#include "platform/lumo_video.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// Starts the GPU platform for each case, applies the view and scale, and checks the dimensions
// reported with the allocated frame.
class GpuCapture : public vqtest::PlatformTest
{
};

TEST_F(GpuCapture, RenderedFrameSize)
{
    struct SizeCase {
        const char *name;
        int scale;
        bool widescreen;
        int w, h;
    };
    // Widescreen width is 16:9 of the scaled height, rounded to nearest: 240 gives 426.67, so 427,
    // and 480 gives 853.33, so 853 and not twice 427.
    const SizeCase cases[] = {{"native", 1, false, 320, 240},
                              {"2x", 2, false, 640, 480},
                              {"widescreen 2x", 2, true, 853, 480},
                              {"widescreen 1x", 1, true, 427, 240}};
    for (const SizeCase &c : cases) {
        ASSERT_EQ(vqtest::StartPlatform("gpu"), 1) << g_Platform.start_error;
        vqtest::SetDisplay(320, 240);
        g_Display.x = g_Display.y = 0;
        g_Video.widescreen = c.widescreen;
        ASSERT_EQ(Lumo_VideoSetInternalResolution(c.scale), 0) << c.name;
        int w = 0, h = 0;
        unsigned char *frame = Lumo_VideoAllocRenderedFrame(&w, &h);
        EXPECT_NE(frame, nullptr) << c.name;
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
        // The caller owns the frame; free also accepts null, so a failed expectation above does no
        // harm here.
        std::free(frame);
    }
}

} // namespace
