// Mixing speed: 24 voices playing with reverb, as a multiple of real time
// on one core. Reported, never asserted.
#include "lumo/libspu.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"
#include "support/fake_kernel.h"
#include "support/sound_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

// All voice and reverb registers are set before key-on, and only the mixing is timed. A slow run
// can't fail the test: the checks cover the reverb mode and the number of voices still playing.
TEST(SpuMixBench, TwentyFourVoicesWithReverb)
{
    FakeKernel_Reset();
    SoundTest_ResetSpu();
    _spu_isCalled = 1;
    // A looping two-block sample per voice, each at its own pitch.
    int16_t wave[28];
    std::vector<uint8_t> sample;
    for (int b = 0; b < 2; b++) {
        for (int i = 0; i < 28; i++)
            wave[i] = static_cast<int16_t>(((i + b * 28) % 14 - 7) * 2000);
        const std::vector<uint8_t> block = SpuEncodeBlock(wave, b == 0 ? 0x04 : 0x03);
        sample.insert(sample.end(), block.begin(), block.end());
    }
    Lumo_SpuMemWrite(0x2000, sample.data(), static_cast<uint32_t>(sample.size()));
    for (int v = 0; v < SPU_VOICE_COUNT; v++) {
        uint16_t *r = &spu_RXX[v * 8];
        r[0] = r[1] = 0x0800;
        // Pitches run from 0x0800 for voice 0 to 0x0800 + 23 * 0x90 = 0x14F0 for voice 23.
        r[2] = static_cast<uint16_t>(0x0800 + v * 0x90);
        // Addresses are in units of 8 bytes, so 0x2000 becomes 0x400. Start and repeat address are
        // equal, which makes each loop replay both blocks.
        r[3] = r[7] = 0x2000 / 8;
        r[4] = 0x000F;
        r[5] = 0x0000;
    }
    Lumo_SpuWrite(SPU_MAIN_VOL_L, 0x3FFF);
    Lumo_SpuWrite(SPU_MAIN_VOL_R, 0x3FFF);
    Lumo_SpuWrite(SPU_CONTROL, 0xC000);
    ASSERT_EQ(SpuSetReverbModeType(SPU_REV_MODE_STUDIO_C), 0);
    SpuSetReverb(1);
    SpuSetReverbModeDepth(0x3000, 0x3000);
    Lumo_SpuWrite(SPU_REVERB_ON_LO, 0xFFFF);
    Lumo_SpuWrite(SPU_REVERB_ON_LO + 2, 0xFF);
    // 16 bits here and 8 in the next write start all 24 voices.
    Lumo_SpuWrite(SPU_KEY_ON_LO, 0xFFFF);
    Lumo_SpuWrite(SPU_KEY_ON_HI, 0xFF);

    constexpr int kSeconds = 4;
    std::vector<int16_t> out(44100 * 2);
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < kSeconds; s++)
        Lumo_SpuPullSamples(out.data(), 44100);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A voice that had stopped would make the mix cheaper and the speed look better than it is.
    int active = 0;
    for (int v = 0; v < SPU_VOICE_COUNT; v++)
        active += g_Spu.voices[v].on;
    EXPECT_EQ(active, SPU_VOICE_COUNT);
    const double speed = kSeconds / elapsed;
    std::printf("24 voices + reverb: %.1fx real time (%.3f s for %d s of audio)\n", speed, elapsed,
                kSeconds);
    // The cast drops the fraction: 79.9 is recorded as 79.
    RecordProperty("real_time_multiple", static_cast<int>(speed));
}
