/*
 * Opens a playback stream on the default audio device and lets SDL pull data through the Feed
 * callback, then tries specs and devices that must be refused. Feed reports back through two
 * atomic counters, since SDL may run it on its own audio thread. The first test sets and checks
 * gain and ratio while the device is still paused, then resumes it and waits for calls.
 */
#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{

std::atomic<int> g_calls{0};
std::atomic<int> g_bad{0};

// Feeds exactly what the device asks for, in whole stereo 16-bit frames.
void Feed(void *, SDL_AudioStream *stream, int additional, int total)
{
    g_calls++;
    if (additional <= 0 || additional % 4 != 0 || total < additional) g_bad++;
    static Sint16 frames[8192 * 2];
    // The cap is 32768 bytes, or 8192 frames of 4 bytes, so a clipped request still ends on a
    // whole frame. The static buffer is zeroed, which plays as silence.
    const int bytes =
        additional > static_cast<int>(sizeof frames) ? static_cast<int>(sizeof frames) : additional;
    if (!SDL_PutAudioStreamData(stream, frames, bytes)) g_bad++;
}

TEST(Sdl3LayerAudio, DeviceStreamPullsThroughTheCallback)
{
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_AUDIO)) << SDL_GetError();
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    const SDL_AudioSpec format = {SDL_AUDIO_S16LE, 2, 44100};
    SDL_AudioStream *stream =
        SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &format, Feed, nullptr);
    ASSERT_NE(stream, nullptr) << SDL_GetError();
    EXPECT_TRUE(SDL_AudioStreamDevicePaused(stream)) << "opened paused";

    EXPECT_TRUE(SDL_SetAudioStreamGain(stream, 0.5f));
    EXPECT_FLOAT_EQ(SDL_GetAudioStreamGain(stream), 0.5f);
    EXPECT_FALSE(SDL_SetAudioStreamGain(stream, -1.0f));
    EXPECT_FLOAT_EQ(SDL_GetAudioStreamGain(stream), 0.5f) << "a refused gain keeps the old one";
    EXPECT_TRUE(SDL_SetAudioStreamFrequencyRatio(stream, 2.0f));
    EXPECT_FLOAT_EQ(SDL_GetAudioStreamFrequencyRatio(stream), 2.0f);
    EXPECT_FALSE(SDL_SetAudioStreamFrequencyRatio(stream, 0.0f));
    EXPECT_FALSE(SDL_PutAudioStreamData(stream, "abc", 3)) << "not whole frames";

    ASSERT_TRUE(SDL_ResumeAudioStreamDevice(stream));
    EXPECT_FALSE(SDL_AudioStreamDevicePaused(stream));
    // Polls for at most 300 x 10 ms, about 3 s, and leaves early once three calls have come in.
    for (int i = 0; i < 300 && g_calls < 3; i++)
        SDL_Delay(10);
    EXPECT_GE(g_calls.load(), 3);
    EXPECT_EQ(g_bad.load(), 0);
    ASSERT_TRUE(SDL_PauseAudioStreamDevice(stream));
    EXPECT_TRUE(SDL_AudioStreamDevicePaused(stream));
    SDL_DestroyAudioStream(stream);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(Sdl3LayerAudio, RefusesBadSpecsAndDevices)
{
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_AUDIO));
    const SDL_AudioSpec bad = {SDL_AUDIO_S16LE, 0, 44100};
    EXPECT_EQ(SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &bad, Feed, nullptr),
              nullptr);
    EXPECT_STRNE(SDL_GetError(), "");
    const SDL_AudioSpec good = {SDL_AUDIO_S16LE, 2, 44100};
    EXPECT_EQ(SDL_OpenAudioDeviceStream(12345, &good, Feed, nullptr), nullptr);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace
