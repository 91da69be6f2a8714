// The mixer around the voices: silence, mute, main volume, capture status
// and reverb.
#include "lumo/libspu.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"
#include "support/fake_kernel.h"
#include "support/sound_fixtures.h"
#include "support/sound_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

std::vector<int16_t> Pull(int frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    Lumo_SpuPullSamples(out.data(), frames);
    return out;
}

// Voice 0 plays a looping loud block at full envelope.
void PlayVoice0(uint16_t control, uint16_t main_l, uint16_t main_r)
{
    SoundTest_ResetSpu();
    int16_t s[28];
    for (int i = 0; i < 28; i++)
        s[i] = static_cast<int16_t>((i & 2) ? 15000 : -15000);
    // Flags 0x07 join end, repeat and loop start, so this single block loops on itself and the
    // voice never runs out of data.
    const std::vector<uint8_t> block = SpuEncodeBlock(s, 0x07);
    Lumo_SpuMemWrite(0x1000, block.data(), 16);
    spu_RXX[0] = spu_RXX[1] = 0x3FFF;
    spu_RXX[2] = 0x1000;
    // Start and repeat addresses count in units of 8 bytes: 0x200 * 8 is 0x1000, where the block
    // was just written.
    spu_RXX[3] = spu_RXX[7] = 0x200;
    // Attack rate 0, the fastest, with sustain level 15 takes the envelope straight to full level.
    spu_RXX[4] = 0x000F;
    Lumo_SpuWrite(SPU_MAIN_VOL_L, main_l);
    Lumo_SpuWrite(SPU_MAIN_VOL_R, main_r);
    Lumo_SpuWrite(SPU_CONTROL, control);
    Lumo_SpuWrite(SPU_KEY_ON_LO, 1);
}

// Checks one side of the interleaved stereo by starting at `channel` (0 left, 1 right) and
// stepping by two. An empty vector counts as silent.
bool AllZero(const std::vector<int16_t> &v, int channel)
{
    for (size_t i = static_cast<size_t>(channel); i < v.size(); i += 2)
        if (v[i] != 0) return false;
    return true;
}

class SpuMixer : public SoundTest
{
};

TEST_F(SpuMixer, SilenceMuteAndMainVolume)
{
    struct Case {
        const char *name;
        bool keyed;
        uint16_t control, main_l, main_r;
        bool left_silent, right_silent;
    };
    // The other rows each differ from "playing" in one respect: no key-on, control without bit
    // 0x4000, or bit 15 set in the left main volume, which must silence that side alone.
    const Case cases[] = {
        {"no voice playing", false, 0xC000, 0x3FFF, 0x3FFF, true, true},
        {"playing", true, 0xC000, 0x3FFF, 0x3FFF, false, false},
        {"unmute bit clear", true, 0x8000, 0x3FFF, 0x3FFF, true, true},
        {"sweep mode on the left", true, 0xC000, 0x8000 | 0x3FFF, 0x3FFF, true, false},
    };
    for (const Case &c : cases) {
        PlayVoice0(c.control, c.main_l, c.main_r);
        // PlayVoice0 has already keyed the voice on, so both the register and the voice's own flag
        // are cleared before the first frame is pulled.
        if (!c.keyed) spu_RXX[SPU_KEY_ON_LO / 2] = 0, g_Spu.voices[0].key_on = 0;
        const std::vector<int16_t> out = Pull(300);
        EXPECT_EQ(AllZero(out, 0), c.left_silent) << c.name;
        EXPECT_EQ(AllZero(out, 1), c.right_silent) << c.name;
    }
}

TEST_F(SpuMixer, CaptureStatusFlipsEvery256Frames)
{
    PlayVoice0(0xC000, 0x3FFF, 0x3FFF);
    // The bit must still be clear after 255 frames, set by the 256th and clear again at frame 512,
    // which pins the flip to the exact frame.
    Pull(255);
    EXPECT_EQ(Lumo_SpuRead(SPU_STATUS) & 0x800, 0);
    Pull(1);
    EXPECT_EQ(Lumo_SpuRead(SPU_STATUS) & 0x800, 0x800);
    Pull(256);
    EXPECT_EQ(Lumo_SpuRead(SPU_STATUS) & 0x800, 0);
    // Voice 1 and 3 capture areas hold silence; voice 0 is not captured.
    EXPECT_EQ(Spu_RamRead16(0x800 + 20), 0);
}

TEST_F(SpuMixer, ReverbWritesOnlyWhenEnabledButAlwaysSounds)
{
    for (bool write : {false, true}) {
        FakeKernel_Reset();
        PlayVoice0(0xC000, 0x3FFF, 0x3FFF);
        spu_RXX[0] = spu_RXX[1] = 0; // voice 0 only feeds the reverb through its volume
        _spu_isCalled = 1;
        ASSERT_EQ(SpuSetReverbModeType(SPU_REV_MODE_HALL), 0);
        // A known pattern in the work area.
        for (uint32_t a = 0xEA44 * 8; a < 0x80000; a += 2)
            Spu_RamWrite16(a, static_cast<int16_t>((a * 7) & 0x3FFF));
        // The copy is taken after the pattern is laid down and before any frame is pulled, so it
        // holds the pattern as the mixer finds it.
        std::vector<uint8_t> before(g_Spu.ram, g_Spu.ram + 0x80000);
        if (write) SpuSetReverb(1);
        Lumo_SpuWrite(SPU_REV_VOL_L, 0x7FFF);
        Lumo_SpuWrite(SPU_REV_VOL_R, 0x7FFF);
        Lumo_SpuWrite(SPU_REVERB_ON_LO, 1);
        const std::vector<int16_t> out = Pull(500);
        EXPECT_FALSE(AllZero(out, 0)) << "work-area contents are heard (write " << write << ")";
        EXPECT_FALSE(AllZero(out, 1));
        // 0xEA44 * 8 is 0x75220, so this compares the last 0xADE0 bytes of sound RAM and leaves
        // out the capture areas near its start, which the mixer writes too.
        const bool changed = std::memcmp(before.data() + 0xEA44 * 8, g_Spu.ram + 0xEA44 * 8,
                                         0x80000 - 0xEA44 * 8) != 0;
        EXPECT_EQ(changed, write);
    }
}

} // namespace
