// SPU emulator: Gaussian weights, registers, ADPCM voices and envelopes.
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"
#include "support/sound_fixtures.h"
#include "support/sound_state.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

class SpuGauss : public SoundTest
{
};

TEST_F(SpuGauss, DocumentedRowsAndGroupTotals)
{
    Spu_BuildGaussTable();
    struct Row {
        int f;
        int32_t w[4];
    };
    const Row rows[] = {
        {0, {4807, 22963, 4871, -1}},    {1, {4744, 22962, 4935, -1}},
        {127, {424, 15948, 15855, 412}}, {128, {412, 15855, 15948, 424}},
        {255, {-1, 4871, 22963, 4807}},
    };
    for (const Row &row : rows)
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(spu_gauss_tbl[row.f][k], row.w[k]) << "group " << row.f << " weight " << k;
    for (int f = 0; f < 256; f++) {
        const int32_t sum =
            spu_gauss_tbl[f][0] + spu_gauss_tbl[f][1] + spu_gauss_tbl[f][2] + spu_gauss_tbl[f][3];
        EXPECT_GE(sum, 32639) << "group " << f;
        EXPECT_LE(sum, 32641) << "group " << f;
        // Group f and group 255 - f hold the same weights in reverse order.
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(spu_gauss_tbl[f][k], spu_gauss_tbl[255 - f][3 - k]) << "group " << f;
    }
}

std::vector<std::string> g_logs;
void CaptureLog(void *, int, SDL_LogPriority, const char *message)
{
    g_logs.emplace_back(message);
}

class SpuRegisters : public SoundTest
{
};

TEST_F(SpuRegisters, BadOffsetsStatusAndTransferAddress)
{
    SoundTest_ResetSpu();
    SDL_SetLogOutputFunction(CaptureLog, nullptr);
    spu_RXX[0x100 / 2] = 0x1234;
    Lumo_SpuWrite(0x201, 0);
    Lumo_SpuWrite(0x101, 0xFFFF);
    EXPECT_EQ(spu_RXX[0x100 / 2], 0x1234);
    ASSERT_EQ(g_logs.size(), 2u);
    EXPECT_NE(g_logs[0].find("Lumo_SpuWrite: bad offset 0x201"), std::string::npos) << g_logs[0];
    EXPECT_EQ(Lumo_SpuRead(0x3), 0);
    EXPECT_NE(g_logs.back().find("Lumo_SpuRead: bad offset 0x3"), std::string::npos);
    SDL_SetLogOutputFunction(nullptr, nullptr);

    // The status is read-only; its low bits mirror the control register.
    Lumo_SpuWrite(SPU_CONTROL, 0xC025);
    Lumo_SpuWrite(SPU_STATUS, 0xFFFF);
    EXPECT_EQ(spu_RXX[SPU_STATUS / 2], 0);
    EXPECT_EQ(Lumo_SpuRead(SPU_STATUS), 0x25);

    // Transfer data goes to sound RAM at the transfer address, which advances.
    Lumo_SpuWrite(SPU_TRANSFER_ADDR, 0x200);
    Lumo_SpuWrite(SPU_TRANSFER_DATA, 0xBEEF);
    Lumo_SpuWrite(SPU_TRANSFER_DATA, 0x1234);
    EXPECT_EQ(g_Spu.ram[0x1000], 0xEF);
    EXPECT_EQ(g_Spu.ram[0x1001], 0xBE);
    EXPECT_EQ(g_Spu.ram[0x1003], 0x12);
    EXPECT_EQ(Lumo_SpuRead(SPU_TRANSFER_ADDR), 0x200); // 0x1004 / 8
    Lumo_SpuWrite(SPU_TRANSFER_DATA, 0);
    Lumo_SpuWrite(SPU_TRANSFER_DATA, 0);
    EXPECT_EQ(Lumo_SpuRead(SPU_TRANSFER_ADDR), 0x201);

    // Memory writes wrap at the end of sound RAM.
    const uint8_t bytes[4] = {1, 2, 3, 4};
    Lumo_SpuMemWrite(0x7FFFE, bytes, 4);
    EXPECT_EQ(g_Spu.ram[0x7FFFF], 2);
    EXPECT_EQ(g_Spu.ram[0], 3);
    EXPECT_EQ(g_Spu.ram[1], 4);
}

// A voice 0 set-up at full volume, main volume full, unmuted.
void SetUpVoice0(const std::vector<uint8_t> &sample, uint16_t pitch, uint16_t adsr1, uint16_t adsr2)
{
    SoundTest_ResetSpu();
    Lumo_SpuMemWrite(0x1000, sample.data(), static_cast<uint32_t>(sample.size()));
    spu_RXX[0] = 0x3FFF;
    spu_RXX[1] = 0x3FFF;
    spu_RXX[2] = pitch;
    spu_RXX[3] = 0x1000 / 8;
    spu_RXX[4] = adsr1;
    spu_RXX[5] = adsr2;
    spu_RXX[7] = 0x1000 / 8;
    Lumo_SpuWrite(SPU_MAIN_VOL_L, 0x3FFF);
    Lumo_SpuWrite(SPU_MAIN_VOL_R, 0x3FFF);
    Lumo_SpuWrite(SPU_CONTROL, SPU_CTRL_ENABLE | SPU_CTRL_UNMUTE);
}

std::vector<int16_t> Pull(int frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    Lumo_SpuPullSamples(out.data(), frames);
    return out;
}

// A loud square-ish wave in one block.
std::vector<uint8_t> OneBlock(uint8_t flags)
{
    int16_t s[28];
    for (int i = 0; i < 28; i++)
        s[i] = static_cast<int16_t>((i & 4) ? 12000 : -12000);
    return SpuEncodeBlock(s, flags);
}

class SpuVoice : public SoundTest
{
};

TEST_F(SpuVoice, KeyOnStartsSilentThenPlaysAndOneBlockEnds)
{
    // Attack rate 0 (fastest, linear), sustain level 15: full level at once.
    SetUpVoice0(OneBlock(0x01), 0x1000, 0x000F, 0x0000);
    Lumo_SpuWrite(SPU_KEY_ON_LO, 0x0001);
    const std::vector<int16_t> out = Pull(40);
    // The key-on sample and four delay samples are silent.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(out[i * 2], 0) << "frame " << i;
    EXPECT_NE(out[5 * 2], 0);
    // At pitch 0x1000 the first run takes four samples and then one per
    // frame; after sample 21 of the end block the voice stops for good.
    int last = -1;
    for (int i = 0; i < 40; i++)
        if (out[i * 2] != 0) last = i;
    EXPECT_EQ(last, 5 + 21 - 4) << "plays at most 22 samples";
    EXPECT_EQ(Lumo_SpuRead(0xC), 0);
    EXPECT_EQ(g_Spu.voices[0].on, 0);
}

TEST_F(SpuVoice, ReleaseFallsToZeroAndEnvxEndsAtZero)
{
    // Looping block (end + repeat + loop start), linear release at shift 10.
    SetUpVoice0(OneBlock(0x07), 0x1000, 0x000F, 0x000A);
    Lumo_SpuWrite(SPU_KEY_ON_LO, 0x0001);
    Pull(200);
    EXPECT_EQ(Lumo_SpuRead(0xC), 0x7FFF);
    Lumo_SpuWrite(SPU_KEY_OFF_LO, 0x0001);
    Pull(1);
    EXPECT_EQ(g_Spu.voices[0].phase, SPU_ENV_RELEASE);
    // Linear release at shift 10: -8 << 1 = -16 per sample: 0x7FFF / 16 samples.
    Pull(0x7FFF / 16 - 2);
    EXPECT_GT(Lumo_SpuRead(0xC), 0);
    EXPECT_EQ(g_Spu.voices[0].on, 1);
    Pull(4);
    EXPECT_EQ(Lumo_SpuRead(0xC), 0);
    EXPECT_EQ(g_Spu.voices[0].on, 0);
    const std::vector<int16_t> after = Pull(16);
    for (int16_t s : after)
        EXPECT_EQ(s, 0);
}

TEST_F(SpuVoice, EnvelopeEdgeRates)
{
    struct Case {
        const char *name;
        uint16_t adsr1, adsr2;
        bool key_off_early;
        int expect_phase;
        int expect_envx; // -1: above zero
    };
    const Case cases[] = {
        {"attack rate 0x7F never rises", 0x7F0F, 0x0000, false, SPU_ENV_ATTACK, 0},
        {"release rate 31 never falls", 0x000F, 0x001F, true, SPU_ENV_RELEASE, -1},
        {"key-off during attack goes to release", 0x400F, 0x001E, true, SPU_ENV_RELEASE, -1},
    };
    for (const Case &c : cases) {
        SetUpVoice0(OneBlock(0x07), 0x1000, c.adsr1, c.adsr2);
        Lumo_SpuWrite(SPU_KEY_ON_LO, 0x0001);
        Pull(c.key_off_early ? 40 : 300);
        if (c.key_off_early) {
            Lumo_SpuWrite(SPU_KEY_OFF_LO, 0x0001);
            Pull(5);
            const uint16_t envx = Lumo_SpuRead(0xC);
            if (c.adsr2 == 0x001F) {
                Pull(2000);
                EXPECT_EQ(Lumo_SpuRead(0xC), envx) << c.name;
            }
        }
        EXPECT_EQ(g_Spu.voices[0].phase, c.expect_phase) << c.name;
        if (c.expect_envx < 0)
            EXPECT_GT(Lumo_SpuRead(0xC), 0) << c.name;
        else
            EXPECT_EQ(Lumo_SpuRead(0xC), c.expect_envx) << c.name;
    }
}

TEST_F(SpuVoice, DecodeShiftsLoopFlagsAndPitchLimit)
{
    // Shift 13..15 behave like shift 12 - 3 = 9.
    for (int shift = 12; shift <= 15; shift++) {
        std::vector<uint8_t> block(16, 0);
        block[0] = static_cast<uint8_t>(shift);
        block[1] = 0x07;
        block[2] = 0x01; // first sample +1
        SetUpVoice0(block, 0x1000, 0x000F, 0);
        Lumo_SpuWrite(SPU_KEY_ON_LO, 1);
        Pull(6);
        const int expected = shift > 12 ? 1 << 9 : 1 << 0;
        EXPECT_EQ(g_Spu.voices[0].block[0], expected) << "shift " << shift;
    }

    // Block A (loop start) then block B (end + repeat): B jumps back to A.
    int16_t a[28], b[28];
    for (int i = 0; i < 28; i++) {
        a[i] = 1000;
        b[i] = -1000;
    }
    std::vector<uint8_t> sample = SpuEncodeBlock(a, 0x04);
    const std::vector<uint8_t> second = SpuEncodeBlock(b, 0x03);
    sample.insert(sample.end(), second.begin(), second.end());
    SetUpVoice0(sample, 0x1000, 0x000F, 0);
    spu_RXX[7] = 0x2000 / 8; // repeat register elsewhere: the loop-start flag wins
    Lumo_SpuWrite(SPU_KEY_ON_LO, 1);
    Pull(6);
    EXPECT_EQ(g_Spu.voices[0].loop_addr, 0x1000u);
    Pull(60);
    EXPECT_EQ(g_Spu.voices[0].on, 1);
    EXPECT_EQ(g_Spu.voices[0].addr, 0x1010u) << "back in the first block after the repeat";

    // Pitch 0x4000 and above plays like 0x3FFF.
    SetUpVoice0(sample, 0xFFFF, 0x000F, 0);
    Lumo_SpuWrite(SPU_KEY_ON_LO, 1);
    Pull(6);
    EXPECT_EQ(g_Spu.voices[0].step, 0x3FFFu * 16);
}

TEST_F(SpuVoice, DecodedSamplesMatchTheReferenceDecoder)
{
    // Filters 1..4 and a few shifts over three blocks.
    std::vector<uint8_t> sample;
    const uint8_t headers[3] = {0x14, 0x37, 0x4B};
    for (int b = 0; b < 3; b++) {
        std::vector<uint8_t> block(16);
        block[0] = headers[b];
        block[1] = b == 2 ? 0x03 : 0x00;
        for (int i = 2; i < 16; i++)
            block[i] = static_cast<uint8_t>(i * 37 + b * 11);
        sample.insert(sample.end(), block.begin(), block.end());
    }
    SetUpVoice0(sample, 0x1000, 0x000F, 0);
    spu_RXX[7] = 0x1000 / 8;
    Lumo_SpuWrite(SPU_KEY_ON_LO, 1);
    int32_t old = 0, older = 0;
    int16_t expect[28];
    for (int b = 0; b < 3; b++) {
        SpuDecodeBlockRef(&sample[b * 16], &old, &older, expect);
        Pull(b == 0 ? 6 : 28);
        for (int i = 0; i < 28; i++)
            EXPECT_EQ(g_Spu.voices[0].block[i], expect[i]) << "block " << b << " sample " << i;
    }
}

} // namespace
