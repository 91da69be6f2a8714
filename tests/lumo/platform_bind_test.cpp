// The core reaches the platform only through the table the platform binds.
// Before the bind, a core call that needs the platform fails the documented
// way, with one error line per operation, and never crashes or waits forever.
#include "lumo/kernel.h"
#include "lumo/libgpu.h"
#include "lumo/lumo_gpu.h"
#include "lumo/lumo_platform_ops.h"
#include "lumo/lumo_spu.h"
#include "platform/lumo_platform.h"
#include "support/lumo_test_support.h"

#include <gtest/gtest.h>

namespace
{

class UnboundPlatform : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetGraph(5); // the GPU library's driver table, as a game sets it up
        Lumo_SetPlatformOps(nullptr);
    }
    void TearDown() override { Lumo_PlatformBind(); }
};

TEST_F(UnboundPlatform, CoreCallsFailWithOneErrorPerOperation)
{
    if (!InNewProcess()) return; // each operation reports once per process
    struct Case {
        const char *name;
        int (*call)(void);
        int expected;
        const char *operation; // the unbound slot that reports it
    } cases[] = {
        {"vblank counter", [] { return VSync(-1); }, -1, "for VideoVSync:"},
        {"elapsed time", [] { return VSync(1); }, -1, "for VideoVSync:"},
        {"wait for the next vblank", [] { return VSync(0); }, -1, "for VideoVSync:"},
        {"wait three vblanks", [] { return VSync(3); }, -1, "for VideoVSync:"},
        {"fill through the queue",
         [] {
             Rect r = {0, 0, 16, 16};
             ClearImage(&r, 255, 0, 0);
             DrawSync(0);
             return Lumo_GpuQueueCount();
         },
         0, "for ClearImage:"},
        {"VRAM read",
         [] {
             const Rect r = {0, 0, 1, 1};
             uint16_t pixel = 0x1234;
             StoreImage(&r, &pixel);
             DrawSync(0);
             return int(pixel);
         },
         0x1234, "for StoreImage:"},
        {"display mode",
         [] {
             Lumo_GpuDisplayCommand(0x08000001);
             return 0;
         },
         0, "for SetDisplayMode:"},
        {"pad start",
         [] {
             PadInit(0);
             return 0;
         },
         0, "for PadInit:"},
        {"sound start under the audio lock",
         [] {
             Lumo_SpuInit();
             return 0;
         },
         0, "for AudioLock:"},
    };
    LogCapture log;
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_EQ(c.call(), c.expected) << c.name << ", again";
        EXPECT_EQ(log.Count(c.operation), 1) << c.name;
    }
    EXPECT_EQ(log.Count("no platform bound"), log.Count("[E]"));
}

TEST_F(UnboundPlatform, BindingBringsThePlatformBack)
{
    EXPECT_EQ(VSync(-1), -1);
    Lumo_PlatformBind();
    const int before = VSync(-1);
    EXPECT_GE(before, 0);
    VSync(0);
    EXPECT_EQ(VSync(-1), before + 1); // headless: one vblank per wait
}

} // namespace
