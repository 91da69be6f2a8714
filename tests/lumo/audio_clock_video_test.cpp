// Audio-clock mode through the real kernel and the headless video layer:
// every presented vblank mixes one video frame of audio, and the kernel's
// timers advance by exactly the samples made. It runs in a new process: the
// clock mode is decided once per process.
#include "lumo/kernel.h"
#include "platform/sdl3_audio.h"
#include "support/lumo_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

long s_frames;
int s_ticks;

void CountFrames(const int16_t *, int frames, void *)
{
    s_frames += frames;
}
void CountTick(void)
{
    ++s_ticks;
}

TEST(AudioClockVideo, TwoHundredVblanksMixNtscAudioAndDriveTheTimers)
{
    if (!InNewProcess()) return;
    setenv("LUMO_AUDIO_CLOCK", "video", 1);
    ASSERT_EQ(Lumo_AudioInit(), 0);
    Lumo_AudioSetCaptureCallback(CountFrames, nullptr);
    InterruptCallback(6, CountTick);                  // root counter 2's line
    ASSERT_EQ(SetRCnt(0xF2000002, 17640, 0x1000), 1); // 240 Hz
    ASSERT_EQ(StartRCnt(0xF2000002), 1);

    const int start = VSync(-1);
    for (int i = 0; i < 200; ++i)
        VSync(0);
    EXPECT_EQ(VSync(-1) - start, 200);
    EXPECT_EQ(s_frames, 147147) << "44100 x 1001 / 60000 frames per NTSC vblank";
    // 147147 frames are 3336666 us of kernel time: 800 whole 240 Hz periods.
    EXPECT_EQ(Lumo_KernelNowUs(), 3336666u);
    EXPECT_EQ(s_ticks, 800);
    Lumo_AudioDestroy();
}

} // namespace
