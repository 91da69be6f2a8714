// Platform start and stop: the run mode from LUMO_HEADLESS, the GPU device,
// window and resources, the descriptor budget, the failure latch and how a
// run that a GPU failure ended exits.
#include "platform/lumo_overlay.h"
#include "platform/lumo_platform.h"
#include "platform/renderers/renderers.h"
#include "platform/sdl3_audio.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_events.h"
#include "platform/sdl3_gpu.h"
#include "scoped_env.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

class PlatformStart : public vqtest::PlatformTest
{
};

TEST_F(PlatformStart, HeadlessValueChoosesTheRunMode)
{
    // Only the exact value 1 selects software, so 10 behaves as if the variable were unset. The
    // gpu row still has a device and a window but claims no swapchain, and it counts frames
    // instead of following real time.
    struct Case {
        const char *name;
        const char *value; // null: unset
        bool software, headless_gpu, window_claimed;
        int timing;
        const char *backend;
    } cases[] = {
        {"unset: windowed GPU", nullptr, false, false, true, TIMING_REAL_TIME, "gpu"},
        {"1: software", "1", true, false, false, TIMING_FRAME_COUNTER, "software"},
        {"10: as unset", "10", false, false, true, TIMING_REAL_TIME, "gpu"},
        {"gpu: hidden window", "gpu", false, true, false, TIMING_FRAME_COUNTER, "gpu"},
    };
    for (const Case &c : cases) {
        // Each start replaces the run of the row before it, so the checks below see only the state
        // that this value produced.
        ASSERT_EQ(vqtest::StartPlatform(c.value), 1) << c.name << ": " << g_Platform.start_error;
        EXPECT_EQ(g_Platform.software_mode, c.software) << c.name;
        EXPECT_EQ(g_Platform.headless_gpu, c.headless_gpu) << c.name;
        EXPECT_EQ(g_Platform.swapchain_claimed, c.window_claimed) << c.name;
        EXPECT_EQ(g_Platform.timing_mode, c.timing) << c.name;
        EXPECT_STREQ(Platform_Backend()->name, c.backend) << c.name;
        EXPECT_EQ(g_Platform.device != nullptr, !c.software) << c.name;
        EXPECT_EQ(g_Platform.window != nullptr, !c.software) << c.name;
        if (g_Platform.window) {
            // The flag is expected in the windowed run as well as in the hidden one, because a
            // start alone does not show the window.
            EXPECT_TRUE(SDL_GetWindowFlags(g_Platform.window) & SDL_WINDOW_HIDDEN)
                << c.name << ": hidden until the first display change";
            int w = 0, h = 0;
            SDL_GetWindowSizeInPixels(g_Platform.window, &w, &h);
            EXPECT_EQ(w, 1280) << c.name;
            EXPECT_EQ(h, 960) << c.name;
            // These must exist as soon as the start returns, before anything is drawn, in each row
            // that has a window.
            const GpuResources &r = g_Platform.gpu;
            EXPECT_TRUE(r.native_vram && r.texture_copy && r.native_snapshot && r.vram_sampler &&
                        r.vertex_buffer && r.index_buffer && r.quad_buffer && r.batch_upload &&
                        r.image_upload && r.download)
                << c.name;
            EXPECT_TRUE(r.composite && r.mask && r.shader_blend && r.fill) << c.name;
        }
    }
    // The last row ran with a GPU device and a window, so there is something to release here.
    Platform_ForgetStart();
    EXPECT_EQ(g_Platform.device, nullptr) << "stopping releases the device";
    EXPECT_EQ(g_Platform.window, nullptr);
}

TEST_F(PlatformStart, DescriptorLimitIsTakenOnlyFrom4To1024)
{
    // Both ends of the range are accepted. A value outside it, or one that is not a number, leaves
    // the budget at 0 and does not make the start fail.
    const struct {
        const char *value;
        uint32_t budget;
    } cases[] = {{"3", 0}, {"4", 4}, {"1024", 1024}, {"1025", 0}, {"x", 0}};
    for (const auto &c : cases) {
        // The variable has to be set before the start, which is when the budget is taken from it.
        setenv("LUMO_GPU_COMMAND_DESCRIPTOR_LIMIT", c.value, 1);
        ASSERT_EQ(vqtest::StartPlatform("gpu"), 1) << c.value;
        EXPECT_EQ(g_Platform.descriptor_budget, c.budget) << c.value;
    }
    unsetenv("LUMO_GPU_COMMAND_DESCRIPTOR_LIMIT");
}

TEST_F(PlatformStart, DescriptorBudgetRollsOverOnce)
{
    setenv("LUMO_GPU_COMMAND_DESCRIPTOR_LIMIT", "4", 1);
    ASSERT_EQ(vqtest::StartPlatform("gpu"), 1);
    // The budget is already stored in g_Platform, so the variable can go at once and does not
    // reach later starts.
    unsetenv("LUMO_GPU_COMMAND_DESCRIPTOR_LIMIT");
    vqtest::LogCapture log;
    // With a budget of 4, 1 + 3 = 4 still fits in one command buffer. One more would make 5, so
    // the buffer is submitted and the count restarts at 1.
    ReserveDrawDescriptors(1);
    ReserveDrawDescriptors(3);
    SDL_GPUCommandBuffer *first = g_Platform.cmd;
    EXPECT_EQ(g_Platform.draws_in_cmd, 4u);
    EXPECT_EQ(log.Count("rollover"), 0) << "4 of 4 still fit";
    ReserveDrawDescriptors(1);
    EXPECT_EQ(g_Platform.draws_in_cmd, 1u) << "a new command buffer";
    EXPECT_NE(g_Platform.cmd, nullptr);
    // 1 + 6 passes the budget, so the pending work is submitted first. The 6 are then accepted
    // whole in the new buffer, although they exceed the budget by themselves: a single request is
    // not split.
    ReserveDrawDescriptors(6);
    EXPECT_EQ(g_Platform.draws_in_cmd, 6u) << "more than the budget: submitted first";
    EXPECT_EQ(log.Count("GPU descriptor batch rollover (budget 4)"), 1)
        << "logged the first time only";
    (void)first;
    // The last reservation left a command buffer open; submitting it clears the pointer, so no
    // work is pending at the end of the test.
    EXPECT_TRUE(SubmitCmd());
    EXPECT_EQ(g_Platform.cmd, nullptr);
}

TEST_F(PlatformStart, FirstErrorIsKept)
{
    ASSERT_EQ(vqtest::StartPlatform("gpu"), 1);
    vqtest::LogCapture log;
    // GpuFail joins the call name it is given with SDL's current error text, so the text must be
    // set before each call.
    SDL_SetError("first cause");
    GpuFail("SDL_SubmitGPUCommandBuffer");
    SDL_SetError("second cause");
    GpuFail("SDL_WaitForGPUIdle");
    EXPECT_TRUE(g_Platform.gpu_stopped);
    // The second failure changes neither the stored text nor the log. The first one is kept
    // because later failures are often only its consequences.
    EXPECT_STREQ(g_Platform.first_error, "SDL_SubmitGPUCommandBuffer: first cause");
    EXPECT_EQ(log.Count("GPU stopped; first error=SDL_SubmitGPUCommandBuffer: first cause; "
                        "retirement_uncertain=0"),
              1);
    EXPECT_EQ(log.Count("GPU stopped"), 1);
    EXPECT_TRUE(SDL_HasEvent(SDL_EVENT_QUIT)) << "the failure asks the program to quit";
    // Every GPU entry point is closed from now on.
    EXPECT_EQ(AcquireCmd(), nullptr);
    EXPECT_FALSE(SubmitCmd());
    // A new start attempt does not lift the latch, even though the platform had started
    // successfully before the failure.
    EXPECT_EQ(InitPlatform(), 0);
}

TEST_F(PlatformStart, FailedStartIsNotRetried)
{
    // The dummy video driver gives SDL no way to create a GPU device, so the start fails at that
    // step.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    vqtest::LogCapture log;
    EXPECT_EQ(vqtest::StartPlatform(nullptr), 0);
    EXPECT_EQ(log.Count("SDL_CreateGPUDevice: "), 1);
    // The message is searched for and not compared whole, because the reason that follows the call
    // name comes from SDL.
    EXPECT_NE(std::string(g_Platform.start_error).find("SDL_CreateGPUDevice: "), std::string::npos);
    setenv("SDL_VIDEODRIVER", "offscreen", 1); // would work now, but no second try
    EXPECT_EQ(InitPlatform(), 0);
    EXPECT_EQ(InitPlatform(), 0);
    // The counts cover all three attempts: one failed device creation and no success line, so the
    // later calls returned the remembered failure without trying the device again.
    EXPECT_EQ(log.Count("SDL_CreateGPUDevice: "), 1);
    EXPECT_EQ(log.Count("SDL_GPU with driver"), 0);
}

// These counters are not reset by the test, which relies on them starting at zero and follows the
// totals from there.
int s_init_calls;
SDL_Window *s_init_window;
int s_destroy_calls;
void CountInit(SDL_Window *window, SDL_GPUDevice *)
{
    ++s_init_calls;
    s_init_window = window;
}
void CountDestroy(void)
{
    ++s_destroy_calls;
}

TEST_F(PlatformStart, OverlayHooksSeeTheStartAndTheStop)
{
    // The hooks must be installed while the platform is down, since installing the init hook on a
    // running platform calls it at once.
    Platform_ForgetStart();
    EXPECT_EQ(Lumo_OverlayInit_SDL3GPU(CountInit), nullptr);
    EXPECT_EQ(Lumo_OverlayDestroyCB(CountDestroy), nullptr);
    EXPECT_EQ(s_init_calls, 0) << "not started yet";
    ASSERT_EQ(vqtest::StartPlatform("gpu"), 1);
    EXPECT_EQ(s_init_calls, 1);
    EXPECT_EQ(s_init_window, g_Platform.window);
    // The platform is up now, so this one call both returns the previous hook and runs the new
    // one, which takes the count from 1 to 2.
    EXPECT_EQ(Lumo_OverlayInit_SDL3GPU(CountInit), CountInit) << "returns the hook replaced";
    EXPECT_EQ(s_init_calls, 2) << "installed while up: called at once";
    QuitPlatform();
    EXPECT_EQ(s_destroy_calls, 1);
    // Both hooks are still installed after the quit, since each call returns the one it replaces.
    // Passing null also keeps these counters from being called by later tests.
    EXPECT_EQ(Lumo_OverlayInit_SDL3GPU(nullptr), CountInit);
    EXPECT_EQ(Lumo_OverlayDestroyCB(nullptr), CountDestroy);
}

// DevicePulls resets and reads this count under the audio lock, because blocks are pulled by the
// device while the test is waiting.
int s_pulled_blocks;
void CountBlock(const int16_t *, int, void *)
{
    ++s_pulled_blocks;
}

// Whether the device pulls mixed blocks within a generous limit.
bool DevicePulls()
{
    // The reset comes before the callback is installed, so blocks counted by an earlier call
    // cannot make this one succeed.
    Lumo_AudioLock();
    s_pulled_blocks = 0;
    Lumo_AudioUnlock();
    Lumo_AudioSetCaptureCallback(CountBlock, nullptr);
    bool pulled = false;
    // Up to 500 waits of 10 ms give the device about 5 seconds, and the loop ends at the first
    // block seen. The lock is released before the next sleep so that mixing can go on.
    for (int i = 0; i < 500 && !pulled; ++i) {
        SDL_Delay(10);
        Lumo_AudioLock();
        pulled = s_pulled_blocks > 0;
        Lumo_AudioUnlock();
    }
    // Removing the callback on both outcomes keeps later blocks out of the count.
    Lumo_AudioSetCaptureCallback(nullptr, nullptr);
    return pulled;
}

TEST_F(PlatformStart, AudioOutputStopsWithThePlatformAndPlaysAfterARestart)
{
    vqtest::EnvGuard env;
    env.Unset("LUMO_AUDIO_CLOCK");
    // Software mode needs no GPU device, and audio is opened separately by Lumo_AudioInit.
    ASSERT_EQ(vqtest::StartPlatform("1"), 1);
    ASSERT_EQ(Lumo_AudioInit(), 0) << "the dummy device opens";
    EXPECT_TRUE(DevicePulls());
    // The stop takes SDL's audio with it; the next start must open a device
    // again rather than keep the dead one.
    ASSERT_EQ(vqtest::StartPlatform("1"), 1);
    // The second start has stopped the first run but has not opened audio itself, so the output
    // reads as paused until Lumo_AudioInit is called again.
    EXPECT_EQ(Lumo_AudioIsPaused(), 1) << "no output after the stop";
    ASSERT_EQ(Lumo_AudioInit(), 0);
    EXPECT_TRUE(DevicePulls()) << "the output plays again";
    Lumo_AudioDestroy();
}

class PlatformExit : public vqtest::PlatformTest
{
  protected:
    // In this style the child process runs the test binary again from its beginning instead of
    // continuing from a fork, which matters because SDL and the GPU driver may have threads
    // running.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A GPU failure pushes a quit; the event poll ends the run with status 1
// after the "GPU stopped" line.
TEST_F(PlatformExit, GpuFailureEndsTheRunWithStatusOne)
{
    // The block runs in a child process, so ending it leaves the test program alive. Status 3
    // means that the start failed and 4 that PollEvents returned, so neither can be mistaken for
    // the expected 1.
    EXPECT_EXIT(
        {
            if (vqtest::StartPlatform("gpu") != 1) std::exit(3);
            GpuFail("SDL_SubmitGPUCommandBuffer");
            PollEvents();
            std::exit(4);
        },
        ::testing::ExitedWithCode(1), "GPU stopped; first error=SDL_SubmitGPUCommandBuffer");
}

// Work that cannot be retired keeps the device alive, and the run ends with 1.
TEST_F(PlatformExit, QuarantinedQuitEndsTheRunWithStatusOne)
{
    // The flag is set by hand with no GPU failure, so an ordinary quit request must end with 1
    // because of the flag alone.
    EXPECT_EXIT(
        {
            if (vqtest::StartPlatform("gpu") != 1) std::exit(3);
            g_Platform.retirement_uncertain = true;
            Lumo_RequestQuit();
            PollEvents();
            std::exit(4);
        },
        ::testing::ExitedWithCode(1), "GPU cleanup quarantined");
}

TEST_F(PlatformExit, QuitRequestEndsAHealthyRunWithStatusZero)
{
    // The quit event is pushed straight into SDL's queue, as a closed window would do, and the
    // status is 0 because neither a GPU failure nor uncertain retirement was recorded.
    EXPECT_EXIT(
        {
            if (vqtest::StartPlatform("gpu") != 1) std::exit(3);
            SDL_Event quit = {};
            quit.type = SDL_EVENT_QUIT;
            SDL_PushEvent(&quit);
            PollEvents();
            std::exit(4);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
