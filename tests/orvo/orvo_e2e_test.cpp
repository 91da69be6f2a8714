// End to end in audio-clock mode: a two-track music block and one instrument
// (both from the fixture tool) rendered through the emulated chip for two
// seconds of video frames; onsets and pitch measured from the captured audio.
#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_setup.h"
#include "lumo/libspu.h"
#include "platform/sdl3_audio.h"
#include "support/orvo_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

std::vector<int16_t> s_left;

void Capture(const int16_t *samples, int frames, void *)
{
    for (int i = 0; i < frames; i++)
        s_left.push_back(samples[2 * i]);
}

// Starts of sound after silence, from the peak level of 32-sample windows.
std::vector<size_t> Onsets(const std::vector<int16_t> &s)
{
    std::vector<size_t> onsets;
    bool quiet = true;
    for (size_t w = 0; w + 32 <= s.size(); w += 32) {
        int peak = 0;
        for (size_t i = w; i < w + 32; i++)
            peak = std::max(peak, std::abs(int(s[i])));
        if (quiet && peak > 200) {
            size_t i = w;
            while (std::abs(int(s[i])) <= 200)
                i++;
            onsets.push_back(i);
            quiet = false;
        } else if (!quiet && peak < 20) {
            quiet = true;
        }
    }
    return onsets;
}

// Playback rate of the 28-sample square wave between `from` and `to`, from
// its rising zero crossings.
double SampleRate(const std::vector<int16_t> &s, size_t from, size_t to)
{
    std::vector<double> rising;
    for (size_t i = from + 1; i < to; i++)
        if (s[i - 1] < 0 && s[i] >= 0)
            rising.push_back(double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]));
    if (rising.size() < 10) return 0;
    const double period = (rising.back() - rising.front()) / double(rising.size() - 1);
    return 28.0 * 44100.0 / period;
}

TEST(OrvoEndToEnd, TwoTracksOnTheTickScheduleAtTheirPitch)
{
    setenv("LUMO_AUDIO_CLOCK", "video", 1);
    setenv("LUMO_HEADLESS", "1", 1);
    ASSERT_EQ(Lumo_AudioInit(), 0);
    SpuInit();
    Spu_InitHardware();

    const std::vector<uint8_t> bank = OrvoFixture("bank", "0 1 0 0x1000");
    ASSERT_FALSE(bank.empty());
    const uint32_t p0 = OrvoTest_U32(bank, 64 + 16), p7 = OrvoTest_U32(bank, 64 + 16 + 4 * 7);
    Spu_SetStreamModeA();
    ASSERT_EQ(Orvo_StepNoteSequencer(bank.data(), uint32_t(bank.size())), 0);

    // Track 0: instrument 32, octave 6, endless {semitone 0 for 24 steps, rest 24}.
    // Track 1: the same, a rest first and semitone 7: the two alternate every 24 ticks.
    const std::vector<uint8_t> music =
        OrvoFixture("music", "42 4 0 0 0=A120A506C80392CA 1=A120A50692C85092CA");
    ASSERT_FALSE(music.empty());
    s_left.clear();
    Lumo_AudioSetCaptureCallback(Capture, nullptr);
    ASSERT_EQ(Orvo_Cmd_10(music.data()), 42);
    for (int frame = 0; frame < 120; frame++)
        Sdl3Audio_VBlank(0);
    Lumo_AudioSetCaptureCallback(nullptr, nullptr);
    ASSERT_GT(s_left.size(), 88000u);

    const std::vector<size_t> onsets = Onsets(s_left);
    ASSERT_GE(onsets.size(), 15u) << "a note every 24 ticks (0.1 s)";
    const double step = 24.0 * 44100.0 / 240.0; // 4410 samples
    for (size_t k = 1; k < onsets.size(); k++) {
        const double expected = double(onsets[0]) + double(k) * step;
        EXPECT_NEAR(double(onsets[k]), expected, 44.0)
            << "onset " << k << " off the 240 Hz schedule";
    }
    for (size_t k = 0; k + 1 < onsets.size(); k++) {
        const double rate = SampleRate(s_left, onsets[k] + 200, onsets[k] + 3600);
        const uint32_t p = k % 2 == 0 ? p0 : p7;
        const double expected = double(p) / 4096.0 * 44100.0;
        EXPECT_NEAR(rate, expected, expected * 0.01)
            << "note " << k << " pitch 0x" << std::hex << p;
    }
    Spu_Shutdown();
    Lumo_AudioDestroy();
}

} // namespace
