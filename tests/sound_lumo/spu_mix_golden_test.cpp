// Guard for the mixer's exact output: 24 voices with every voice feature in
// play (looping, one-shot and mid-loop samples over all ADPCM filters and
// shifts, every envelope mode, key-off and re-key, pitch modulation, noise,
// volumes out of range and in sweep mode) mixed with reverb writing its work
// area. The expected values were recorded from the mixer before its speed
// work, so any change in what it produces, sample for sample, is caught here.
#include "lumo/libcd_internal.h"
#include "lumo/libspu.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"
#include "support/fake_kernel.h"
#include "support/sound_fixtures.h"
#include "support/sound_state.h"

#include "xorshift.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace
{

uint32_t s_rng;
uint32_t Next()
{
    return vqtest::XorShift32(s_rng);
}

uint64_t Fnv1a(uint64_t h, const void *data, size_t size)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; i++) {
        h ^= p[i];
        h *= 0x100000001B3ull;
    }
    return h;
}
constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull;

// `blocks` blocks of random ADPCM at `address`; `loop_from` is the block that
// carries the loop-start flag (-1: none), and the last block ends with
// `end_flags` (1: stop, 3: jump to the loop address).
void WriteSample(uint32_t address, int blocks, int loop_from, uint8_t end_flags)
{
    for (int b = 0; b < blocks; b++) {
        uint8_t block[16];
        const uint32_t r = Next();
        // Filters 5..7 behave as 4; shifts 13..15 as 9.
        block[0] = static_cast<uint8_t>(((r >> 4) % 8) << 4 | (r & 3 ? 4 + (r >> 8) % 12 : r & 15));
        block[1] =
            static_cast<uint8_t>((b == loop_from ? 4 : 0) | (b == blocks - 1 ? end_flags : 0));
        for (int i = 2; i < 16; i++)
            block[i] = static_cast<uint8_t>(Next() >> 11);
        Lumo_SpuMemWrite(address + 16 * b, block, 16);
    }
}

struct Envelope {
    bool attack_exp;
    int attack_rate, decay_shift, sustain_level;
    bool sustain_exp, sustain_down;
    int sustain_rate;
    bool release_exp;
    int release_shift;
};

struct VoiceSetup {
    uint16_t vol_l, vol_r, pitch;
    Envelope env;
    int blocks, loop_from;
    uint8_t end_flags;
};

// Attack linear and exponential, instant to frozen; decay to each sustain
// level; sustain rising, falling, linear, exponential and held; release both
// ways, fast, slow and never.
const VoiceSetup kVoices[SPU_VOICE_COUNT] = {
    {0x0AAA, 0x0AAA, 0x1000, {false, 0x00, 0, 15, false, false, 0x7F, false, 0}, 3, 0, 3},
    {0x0555, 0x02AA, 0x0800, {false, 0x10, 4, 8, false, true, 0x20, true, 10}, 4, 1, 3},
    {0x0AAA, 0x0155, 0x1800, {true, 0x20, 6, 10, true, true, 0x30, false, 12}, 2, -1, 1},
    {0x7FFF, 0x4000, 0x0123, {false, 0x28, 2, 4, true, false, 0x28, true, 14}, 5, 2, 3},
    {0x0308, 0x0858, 0x3FFF, {false, 0x7F, 0, 15, false, false, 0x00, false, 3}, 2, 0, 3},
    {0x6000, 0x0555, 0x4000, {true, 0x2C, 8, 12, false, false, 0x10, false, 5}, 3, -1, 1},
    {0x8123, 0x0AAA, 0x0C00, {false, 0x18, 15, 0, true, true, 0x00, true, 31}, 6, 3, 3},
    {0x0AAA, 0x8010, 0x0FFF, {true, 0x08, 1, 15, false, true, 0x7F, false, 9}, 3, 1, 3},
    {0x071C, 0x038E, 0x0001, {false, 0x00, 0, 0, false, false, 0x00, false, 0}, 2, 0, 3},
    {0x0800, 0x0800, 0x2ABC, {false, 0x24, 5, 6, true, true, 0x1C, true, 8}, 4, 0, 3},
    {0x02AA, 0x0AAA, 0x0999, {true, 0x1B, 12, 14, true, false, 0x3F, true, 11}, 3, -1, 2},
    {0x0AAA, 0x07FF, 0x1400, {false, 0x01, 3, 1, false, true, 0x47, false, 16}, 2, 1, 3},
    {0x0555, 0x0555, 0x0700, {true, 0x30, 7, 7, false, false, 0x44, true, 20}, 5, 4, 3},
    {0x0AAA, 0x0AAA, 0x1000, {false, 0x00, 0, 15, false, false, 0x7F, false, 0}, 3, 0, 3},
    {0x05B0, 0x0888, 0x2000, {false, 0x14, 9, 3, false, true, 0x0C, false, 6}, 1, -1, 1},
    {0x0AAA, 0x02AA, 0x0E00, {true, 0x22, 10, 9, true, true, 0x52, true, 7}, 4, 2, 3},
    {0x0955, 0x0955, 0x1100, {false, 0x0F, 0, 15, false, false, 0x7E, false, 13}, 3, 0, 3},
    {0x002A, 0x0A80, 0x3000, {true, 0x2E, 14, 2, true, false, 0x05, true, 4}, 2, 0, 3},
    {0x0AAA, 0x0AAA, 0x0400, {false, 0x04, 11, 11, false, true, 0x68, false, 24}, 7, 5, 3},
    {0x5555, 0x071C, 0x1F00, {true, 0x1D, 13, 5, true, true, 0x0A, true, 2}, 3, 0, 3},
    {0x0AAA, 0x0000, 0x0A00, {false, 0x26, 6, 13, false, false, 0x33, false, 10}, 2, -1, 1},
    {0x0000, 0x0AAA, 0x0B00, {true, 0x12, 3, 8, true, true, 0x2A, true, 12}, 4, 1, 3},
    {0x0AAA, 0x0AAA, 0x1234, {false, 0x2A, 8, 12, false, true, 0x3C, false, 1}, 3, 0, 3},
    {0x0400, 0x0A00, 0x0FA0, {true, 0x0C, 5, 2, true, false, 0x19, true, 15}, 2, 1, 3},
};

uint16_t Adsr1(const Envelope &e)
{
    return static_cast<uint16_t>((e.attack_exp ? 0x8000 : 0) | e.attack_rate << 8 |
                                 e.decay_shift << 4 | e.sustain_level);
}

uint16_t Adsr2(const Envelope &e)
{
    return static_cast<uint16_t>((e.sustain_exp ? 0x8000 : 0) | (e.sustain_down ? 0x4000 : 0) |
                                 e.sustain_rate << 6 | (e.release_exp ? 0x20 : 0) |
                                 e.release_shift);
}

void WriteVoice(int v, const VoiceSetup &s, uint32_t address)
{
    uint16_t *r = &spu_RXX[v * 8];
    r[0] = s.vol_l;
    r[1] = s.vol_r;
    r[2] = s.pitch;
    r[3] = static_cast<uint16_t>(address / 8);
    r[4] = Adsr1(s.env);
    r[5] = Adsr2(s.env);
    r[7] = static_cast<uint16_t>(address / 8);
}

struct MixResult {
    uint64_t out_hash;
    uint64_t ram_hash;
    uint64_t envx_hash;
    std::vector<int16_t> out;
};

// `pieces` splits each 500-frame stretch between register changes into
// several pulls; `written` moves voices into sound RAM that the mixer itself
// writes while they play: bit 0 voices 21 and 22 into two capture areas, bit
// 1 voice 23 into the reverb work area.
MixResult MixScene(std::initializer_list<int> pieces, int written)
{
    FakeKernel_Reset();
    SoundTest_ResetSpu();
    _spu_isCalled = 1;
    g_CdDrive.xa_active = 0; // no CD stream: the CD capture area records silence
    s_rng = 0x2468ACE1u;
    uint32_t address = 0x1000;
    for (int v = 0; v < SPU_VOICE_COUNT; v++) {
        const VoiceSetup &s = kVoices[v];
        WriteSample(address, s.blocks, s.loop_from, s.end_flags);
        WriteVoice(v, s, address);
        address += 16 * s.blocks;
    }
    // Noise clock shift 5, step 2; pitch modulation on 1, 5, 9, 17, 23;
    // noise on 4 and 20 (20 also ends without repeat: noise keeps it alive).
    Lumo_SpuWrite(SPU_CONTROL, 0xC000 | 5 << 10 | 2 << 8);
    Lumo_SpuWrite(SPU_PMON_LO, 1 << 1 | 1 << 5 | 1 << 9);
    Lumo_SpuWrite(SPU_PMON_LO + 2, 1 << 1 | 1 << 7);
    Lumo_SpuWrite(SPU_NOISE_LO, 1 << 4);
    Lumo_SpuWrite(SPU_NOISE_LO + 2, 1 << 4);
    Lumo_SpuWrite(SPU_MAIN_VOL_L, 0x3FFF);
    Lumo_SpuWrite(SPU_MAIN_VOL_R, 0x3A00);
    EXPECT_EQ(SpuSetReverbModeType(SPU_REV_MODE_STUDIO_C), 0);
    Lumo_SpuWrite(SPU_CONTROL, Lumo_SpuRead(SPU_CONTROL) | SPU_CTRL_REVERB_WRITE);
    SpuSetReverbModeDepth(0x3000, 0x2800);
    Lumo_SpuWrite(SPU_REVERB_ON_LO, 0xEFBF);
    Lumo_SpuWrite(SPU_REVERB_ON_LO + 2, 0x7D);
    const uint16_t starts[3] = {0x0800 / 8, 0x0C00 / 8,
                                static_cast<uint16_t>(Spu_Reg(SPU_REV_BASE) + 0x1000 / 8)};
    for (int i = 0; i < 3; i++)
        if (written & (i < 2 ? 1 : 2))
            spu_RXX[(21 + i) * 8 + 3] = spu_RXX[(21 + i) * 8 + 7] = starts[i];
    Lumo_SpuWrite(SPU_KEY_ON_LO, 0xFFFF);
    Lumo_SpuWrite(SPU_KEY_ON_HI, 0xFF);

    constexpr int kChunks = 12, kChunk = 500;
    MixResult result{};
    result.out.resize(2 * kChunks * kChunk);
    for (int c = 0; c < kChunks; c++) {
        switch (c) {
        case 3:
            Lumo_SpuWrite(SPU_KEY_OFF_LO, 0x00FF);
            break;
        case 5:
            Lumo_SpuWrite(SPU_KEY_ON_LO, 0x000C);
            Lumo_SpuWrite(SPU_KEY_ON_HI, 0x0081);
            spu_RXX[13 * 8 + 2] = 0x2600; // a new pitch while playing
            spu_RXX[14 * 8 + 5] = 0x4005; // a new sustain while playing
            break;
        case 7:
            Lumo_SpuWrite(SPU_REVERB_ON_LO, 0x0F0F);
            Lumo_SpuWrite(SPU_MAIN_VOL_L, 0x2000);
            spu_RXX[16 * 8] = 0x9000; // sweep mode: silent
            break;
        case 9:
            Lumo_SpuWrite(SPU_KEY_OFF_LO, 0xFF00);
            Lumo_SpuWrite(SPU_KEY_OFF_HI, 0x00FF);
            break;
        default:
            break;
        }
        int16_t *at = result.out.data() + 2 * c * kChunk;
        for (int n : pieces) {
            Lumo_SpuPullSamples(at, n);
            at += 2 * n;
        }
    }
    result.out_hash = Fnv1a(kFnvBasis, result.out.data(), result.out.size() * sizeof(int16_t));
    result.ram_hash = Fnv1a(kFnvBasis, g_Spu.ram, SPU_RAM_SIZE);
    uint16_t envx[SPU_VOICE_COUNT];
    for (int v = 0; v < SPU_VOICE_COUNT; v++)
        envx[v] = spu_RXX[v * 8 + 6];
    result.envx_hash = Fnv1a(kFnvBasis, envx, sizeof envx);
    return result;
}

class SpuMixGolden : public SoundTest
{
};

TEST_F(SpuMixGolden, TwentyFourVoicesWithReverbSampleForSample)
{
    const MixResult r = MixScene({500}, 0);
    // Interleaved left/right, so odd indices are right-channel samples.
    struct Pick {
        size_t index;
        int16_t value;
    };
    const Pick picks[] = {
        {0, 0},       {9, 0},      {101, -7831},  {1000, -3425}, {2999, -3898},
        {4001, 3485}, {6000, 458}, {7777, -6919}, {9998, -435},  {11999, 5365},
    };
    for (const Pick &p : picks)
        EXPECT_EQ(r.out[p.index], p.value) << "sample " << p.index;
    EXPECT_EQ(r.out_hash, 0x7C2D16487F1190D7ull) << "mixed output";
    EXPECT_EQ(r.ram_hash, 0x9AD9D12F298D1BC8ull) << "reverb work area and capture areas";
    EXPECT_EQ(r.envx_hash, 0x0CCFD28176FE12C6ull) << "final envelope registers";
}

TEST_F(SpuMixGolden, PullSizesDoNotChangeTheOutput)
{
    const MixResult r = MixScene({1, 7, 64, 65, 300, 63}, 0);
    EXPECT_EQ(r.out_hash, 0x7C2D16487F1190D7ull) << "mixed output";
    EXPECT_EQ(r.ram_hash, 0x9AD9D12F298D1BC8ull) << "reverb work area and capture areas";
    EXPECT_EQ(r.envx_hash, 0x0CCFD28176FE12C6ull) << "final envelope registers";
}

TEST_F(SpuMixGolden, VoicesPlayingWhatTheMixerWrites)
{
    struct Case {
        const char *name;
        int written;
        uint64_t out, ram, envx;
    };
    const Case cases[] = {
        {"capture and reverb areas", 3, 0x084C0F6E5D5635B8ull, 0x9FEC250C3CEF4FDCull,
         0x1C631FABAA35BC28ull},
        {"capture areas", 1, 0xEA7A7E6DFC2A8C7Aull, 0x9FEC250C3CEF4FDCull, 0x1C631FABAA35BC28ull},
        {"reverb work area", 2, 0x805F9DFFD007A183ull, 0x9AD9D12F298D1BC8ull,
         0x0CFC3D8177240382ull},
    };
    for (const Case &c : cases) {
        const MixResult r = MixScene({200, 300}, c.written);
        EXPECT_EQ(r.out_hash, c.out) << c.name << ": mixed output";
        EXPECT_EQ(r.ram_hash, c.ram) << c.name << ": reverb work area and capture areas";
        EXPECT_EQ(r.envx_hash, c.envx) << c.name << ": final envelope registers";
    }
}

} // namespace
