// Audio output in audio-clock mode (no device) and the output controls.
#include "platform/sdl3_audio.h"
#include "support/fake_kernel.h"
#include "support/sound_fixtures.h"
#include "support/sound_state.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{

// Checks how many frames the audio output mixes and when. In the audio-clock tests the test itself
// drives the output, through Sdl3Audio_VBlank or Lumo_AudioWaitForTimer, and a capture callback
// adds up the frames in a CaptureCount on the test's stack. The fake kernel supplies the timer
// deadline spacing and records the clock and the batches. The last test leaves that mode, so SDL's
// device does the pulling and the test can only wait for callbacks.
struct CaptureCount {
    long frames = 0;
    int calls = 0;
};

void CountFrames(const int16_t *, int frames, void *user)
{
    CaptureCount *c = static_cast<CaptureCount *>(user);
    c->frames += frames;
    c->calls++;
}

void StartAudioClock()
{
    setenv("LUMO_AUDIO_CLOCK", "video", 1);
    FakeKernel_Reset();
    // ASSERT macros return from the function they stand in, so this helper has to return void.
    ASSERT_EQ(Lumo_AudioInit(), 0);
}

class AudioClock : public SoundTest
{
};

TEST_F(AudioClock, TwoHundredNtscVblanksMake147147Frames)
{
    EXPECT_EQ(Lumo_AudioIsPaused(), 1) << "before init";
    StartAudioClock();
    // A video frame of 735 frames is longer than this spacing, so it has to be mixed in several
    // batches.
    g_FakeKernel.tick_frames = 184; // a timer deadline about every 240th of a second
    CaptureCount count;
    Lumo_AudioSetCaptureCallback(CountFrames, &count);
    // Both start at values the first video frame is sure to replace.
    int smallest = 1 << 30, largest = 0;
    for (int i = 0; i < 200; i++) {
        const long before = count.frames;
        Sdl3Audio_VBlank(0);
        const int made = static_cast<int>(count.frames - before);
        smallest = std::min(smallest, made);
        largest = std::max(largest, made);
    }
    // One NTSC field lasts 1001/60000 s: 44100 * 1001 / 60000 = 735.735 frames, and 200 of them
    // make exactly 147147.
    EXPECT_EQ(count.frames, 147147);
    EXPECT_EQ(count.calls, 200) << "one capture block per video frame";
    EXPECT_EQ(smallest, 735);
    EXPECT_EQ(largest, 736);
    EXPECT_EQ(g_FakeKernel.audio_frames, 147147u) << "the kernel clock follows the samples";
    EXPECT_EQ(g_FakeKernel.crossed_deadline, 0) << "no batch runs past a timer deadline";
    EXPECT_GT(g_FakeKernel.batches, 200);
    // The remainder is back at 0: the next 60 frames repeat the same pattern.
    const long before = count.frames;
    for (int i = 0; i < 200; i++)
        Sdl3Audio_VBlank(0);
    EXPECT_EQ(count.frames - before, 147147);
}

TEST_F(AudioClock, PalFramesAndSwitchingResetTheRemainder)
{
    StartAudioClock();
    CaptureCount count;
    Lumo_AudioSetCaptureCallback(CountFrames, &count);
    Sdl3Audio_VBlank(1);
    // 44100 / 50 divides evenly, so a PAL frame leaves no remainder.
    EXPECT_EQ(count.frames, 882);
    // NTSC frame 1 makes 735 (remainder 44100), frame 2 makes 736 only when
    // the remainder survives; a PAL frame in between drops it.
    Sdl3Audio_VBlank(0);
    EXPECT_EQ(count.frames, 882 + 735);
    Sdl3Audio_VBlank(1);
    Sdl3Audio_VBlank(0);
    EXPECT_EQ(count.frames, 882 + 735 + 882 + 735);
    Sdl3Audio_VBlank(0);
    // No PAL frame came in between this time: 44100 + 44100 = 88200 passes 60000, which adds one
    // frame and leaves 28200.
    EXPECT_EQ(count.frames, 882 + 735 + 882 + 735 + 736);
}

TEST_F(AudioClock, PauseWaitForTimerAndVolume)
{
    StartAudioClock();
    EXPECT_EQ(Lumo_AudioIsPaused(), 0);
    g_FakeKernel.tick_frames = 184;
    g_FakeKernel.audio_frames = 100;
    CaptureCount count;
    Lumo_AudioSetCaptureCallback(CountFrames, &count);
    EXPECT_EQ(Lumo_AudioWaitForTimer(), 1);
    EXPECT_EQ(g_FakeKernel.audio_frames, 184u) << "mixes up to the next deadline";
    // From clock 100 to the deadline at 184 is 84 frames.
    EXPECT_EQ(count.frames, 84);

    Lumo_AudioPause();
    EXPECT_EQ(Lumo_AudioIsPaused(), 1);
    EXPECT_EQ(Lumo_AudioWaitForTimer(), 0);
    Sdl3Audio_VBlank(0);
    EXPECT_EQ(count.frames, 84) << "nothing is mixed while paused";
    Lumo_AudioUnpause();
    EXPECT_EQ(Lumo_AudioIsPaused(), 0);

    EXPECT_EQ(Lumo_AudioSetOutputVolume(101), -1);
    EXPECT_EQ(Lumo_AudioSetOutputVolume(0), 0);
    Lumo_AudioSetCaptureCallback(nullptr, nullptr);
    Sdl3Audio_VBlank(0);
    // The one call came from the timer wait; the callback was removed before the last vertical
    // blank.
    EXPECT_EQ(count.calls, 1);
    Lumo_AudioDestroy();
    EXPECT_EQ(Lumo_AudioIsPaused(), 1);
}

void CheckBlock(const int16_t *, int frames, void *user)
{
    CaptureCount *c = static_cast<CaptureCount *>(user);
    EXPECT_LE(frames, 2048);
    c->frames += frames;
    c->calls++;
}

class AudioDevice : public SoundTest
{
};

TEST_F(AudioDevice, DummyDevicePullsBlocksAndTimerWaitIsRefused)
{
    // Environment changes last for the whole process, and StartAudioClock sets this variable.
    unsetenv("LUMO_AUDIO_CLOCK");
    FakeKernel_Reset();
    CaptureCount count;
    Lumo_AudioSetCaptureCallback(CheckBlock, &count); // before init: stored without a lock
    ASSERT_EQ(Lumo_AudioInit(), 0);
    EXPECT_EQ(Lumo_AudioIsPaused(), 0);
    EXPECT_EQ(Lumo_AudioWaitForTimer(), 0);
    EXPECT_EQ(Lumo_AudioSetOutputVolume(101), -1);
    EXPECT_EQ(Lumo_AudioSetOutputVolume(50), 0);
    Sdl3Audio_SetSpeed(2);
    // Waits at most 200 * 10 ms = 2 s and stops at the third block, so the test does not rely on
    // the device's pace.
    for (int i = 0; i < 200 && count.calls < 3; i++)
        SDL_Delay(10);
    Lumo_AudioLock();
    EXPECT_GE(count.calls, 3) << "the device callback pulls mixed frames";
    Lumo_AudioUnlock();
    Lumo_AudioPause();
    EXPECT_EQ(Lumo_AudioIsPaused(), 1);
    Lumo_AudioDestroy();
}

} // namespace
