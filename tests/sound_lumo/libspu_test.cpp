// SPU library: reverb presets and parameters, transfers, switches and the
// sound driver's start-up sequence.
#include "lumo/libspu.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"
#include "support/fake_kernel.h"
#include "support/sound_fixtures.h"
#include "support/sound_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Tests the SPU library by calling it and then looking at the register array, the emulated sound
// RAM and the fake kernel's counters. FreshLibrary puts the kernel, the chip and the library's
// init flag back to their start before SpuInit, so that registers and stored attributes left by an
// earlier test do not count. Transfers finish inside SpuWrite, which lets the tests check memory
// and callbacks straight after the call. The last test walks through start-up and shutdown in the
// order a sound driver uses.
void FreshLibrary()
{
    FakeKernel_Reset();
    SoundTest_ResetSpu();
    _spu_isCalled = 0;
    SpuInit();
}

// Takes a byte offset, as the SPU_ constants do, and halves it to index the 16-bit registers:
// 0x1D4 is element 0xEA.
uint16_t Reg(uint32_t offset)
{
    return spu_RXX[offset / 2];
}

class LibSpuReverb : public SoundTest
{
};

TEST_F(LibSpuReverb, PresetsWriteTheirRegistersAndWorkArea)
{
    FreshLibrary();
    struct Case {
        int mode;
        uint32_t offset;
        uint16_t value;
    };
    // Spot values of the preset table and each mode's work-area start.
    const Case cases[] = {
        {1, 0x1C0, 0x007D}, {1, 0x1CE, 0xBA80}, {1, 0x1FA, 0x005C}, {2, 0x1C4, 0x70F0},
        {3, 0x1D4, 0x0904}, {4, 0x1EE, 0x03D2}, {5, 0x1C0, 0x01A5}, {5, 0x1FA, 0x013A},
        {6, 0x1D4, 0x1ED6}, {7, 0x1CE, 0x8100}, {8, 0x1CE, 0x0000}, {9, 0x1CE, 0x8500},
        {9, 0x1FE, 0x8000}, {0, 0x1C4, 0x0000},
    };
    const uint16_t starts[10] = {0xFFFE, 0xFB28, 0xFC18, 0xF6F8, 0xF204,
                                 0xEA44, 0xE128, 0xCFF8, 0xCFF8, 0xF880};
    for (const Case &c : cases) {
        // A depth other than 0 is planted before each change, so the check for 0 below proves that
        // it was cleared.
        Lumo_SpuWrite(SPU_REV_VOL_L, 0x1234);
        ASSERT_EQ(SpuSetReverbModeType(c.mode), 0);
        EXPECT_EQ(Reg(c.offset), c.value)
            << "mode " << c.mode << " register 0x" << std::hex << c.offset;
        EXPECT_EQ(Reg(SPU_REV_BASE), starts[c.mode]) << "mode " << c.mode;
        // The base register counts in units of 8 bytes: 0xEA44 for mode 5 is address 0x75220.
        EXPECT_EQ(g_Spu.reverb_addr, starts[c.mode] * 8u)
            << "the base write resets the buffer address";
        EXPECT_EQ(Reg(SPU_REV_VOL_L), 0) << "depth cleared when the mode changes";
    }
    // Modes run from 0 to 9, so 10 is the first one refused.
    EXPECT_EQ(SpuSetReverbModeType(10), -1);

    SpuSetReverbModeType(9);
    SpuReverbAttr got = {};
    // Filled with 5s so that the zeros below must have been written by the call.
    got.depth = {5, 5};
    got.delay = got.feedback = 5;
    SpuGetReverbModeParam(&got);
    EXPECT_EQ(got.mode, 9);
    EXPECT_EQ(got.depth.left, 0);
    EXPECT_EQ(got.depth.right, 0);
    EXPECT_EQ(got.delay, 0);
    EXPECT_EQ(got.feedback, 0);
}

TEST_F(LibSpuReverb, EchoDelayFeedbackAndDepths)
{
    FreshLibrary();
    SpuReverbAttr attr = {};
    attr.mask = 0; // everything: mode set, depths forced to 0
    attr.mode = 7;
    attr.depth = {0x3000, 0x2000};
    attr.delay = 127;
    attr.feedback = 127;
    ASSERT_EQ(SpuSetReverbModeParam(&attr), 0);
    // At delay 127 the longer delay is its full 0x2000.
    EXPECT_EQ(Reg(0x1D4), 0x1FFF) << "mLSAME = 0x2000 - dAPF1";
    EXPECT_EQ(Reg(0x1CE), 0x8100) << "vWALL";
    EXPECT_EQ(Reg(SPU_REV_VOL_L), 0);
    EXPECT_EQ(Reg(SPU_REV_VOL_R), 0);

    // Delay 64 on its own: a = 2064, b = 4128; only the delay registers move.
    Lumo_SpuWrite(0x1C4, 0x1111);
    // With bits in the mask, only those parts apply. The delays scale by delay / 127: 0x1000 * 64
    // / 127 = 2064 and 0x2000 * 64 / 127 = 4128, both rounded down.
    attr.mask = SPU_REV_DELAYTIME | SPU_REV_FEEDBACK | SPU_REV_DEPTHL;
    attr.delay = 64;
    attr.feedback = 0;
    attr.depth.left = 0x1000;
    ASSERT_EQ(SpuSetReverbModeParam(&attr), 0);
    EXPECT_EQ(Reg(0x1D4), 4128 - 1);
    EXPECT_EQ(Reg(0x1D6), 2064 - 1);
    EXPECT_EQ(Reg(0x1D8), 2064 + 5);
    EXPECT_EQ(Reg(0x1E0), 2064 + 5);
    EXPECT_EQ(Reg(0x1F4), 2064 + 4);
    EXPECT_EQ(Reg(0x1F6), 2064 + 2);
    EXPECT_EQ(Reg(0x1CE), 0);
    EXPECT_EQ(Reg(0x1C4), 0x1111) << "registers outside the mask are left alone";
    EXPECT_EQ(Reg(SPU_REV_VOL_L), 0x1000);
    SpuReverbAttr got = {};
    SpuGetReverbModeParam(&got);
    EXPECT_EQ(got.delay, 64);
    EXPECT_EQ(got.depth.left, 0x1000);

    // Writes the depth registers only, so a later read of the parameters still gives the values
    // set through the attributes.
    SpuSetReverbModeDepth(0x10, 0x20);
    EXPECT_EQ(Reg(SPU_REV_VOL_R), 0x20);
    SpuGetReverbModeParam(&got);
    EXPECT_EQ(got.depth.right, 0) << "the stored depth is not changed";
}

TEST_F(LibSpuReverb, SwitchAllocationAndWorkAreaClear)
{
    FreshLibrary();
    ASSERT_EQ(SpuSetReverbModeType(5), 0);
    EXPECT_EQ(SpuSetReverb(1), 1);
    EXPECT_TRUE(Reg(SPU_CONTROL) & SPU_CTRL_REVERB_WRITE);
    EXPECT_EQ(SpuSetReverb(0), 0);
    EXPECT_FALSE(Reg(SPU_CONTROL) & SPU_CTRL_REVERB_WRITE);

    // An allocated block above the work-area start keeps reverb off.
    uint32_t table[2 * 5] = {};
    ASSERT_EQ(SpuInitMalloc(4, table), 4);
    EXPECT_EQ(table[0], 0x40001010u);
    // The free tail runs from 0x1010 to the end of sound RAM: 0x80000 - 0x1010 = 0x7EFF0.
    EXPECT_EQ(table[1], 0x7EFF0u);
    EXPECT_EQ(_SpuIsInAllocateArea_(0xEA44), 0) << "only the free tail";
    // Mode 5 works from 0x75220 to the end of RAM, so this block lies inside its area.
    table[0] = 0x7A000; // one allocated block at 0x7A000, 0x1000 bytes
    table[1] = 0x1000;
    table[2] = 0x40000000u | 0x7B000;
    table[3] = 0x5000;
    EXPECT_EQ(SpuSetReverb(1), 0);
    EXPECT_FALSE(Reg(SPU_CONTROL) & SPU_CTRL_REVERB_WRITE);
    EXPECT_EQ(SpuSetReverbModeType(5 + SPU_REV_MODE_CLEAR_WA), -1);
    EXPECT_EQ(SpuClearReverbWorkArea(5), -1);
    table[0] = 0x80000000u; // the pair is empty again
    // Markers on the last byte, on the first byte of the area and on the byte just below it, which
    // must survive the clear.
    g_Spu.ram[0x7FFFF] = 0x55;
    g_Spu.ram[0xEA44 * 8] = 0x55;
    g_Spu.ram[0xEA44 * 8 - 1] = 0x66;
    const int waits = g_FakeKernel.wait_calls;
    ASSERT_EQ(SpuSetReverbModeType(5 + SPU_REV_MODE_CLEAR_WA), 0);
    EXPECT_EQ(g_Spu.ram[0x7FFFF], 0);
    EXPECT_EQ(g_Spu.ram[0xEA44 * 8], 0);
    EXPECT_EQ(g_Spu.ram[0xEA44 * 8 - 1], 0x66);
    // One wait per piece of up to 1024 bytes: 44512 bytes take 44 pieces, the last one partly
    // filled.
    EXPECT_EQ(g_FakeKernel.wait_calls - waits,
              static_cast<int>((0x80000 - 0xEA44 * 8 + 1023) / 1024));
}

int g_transferCalls;
int g_inWrite;
void OnTransfer(void)
{
    // Counts only while g_inWrite is 1, so a callback that came after SpuWrite had returned would
    // not be counted.
    g_transferCalls += g_inWrite;
}

class LibSpuTransfer : public SoundTest
{
};

TEST_F(LibSpuTransfer, AddressesSizesCallbacksAndSwitches)
{
    FreshLibrary();
    struct Case {
        uint32_t in, out;
    };
    // Addresses round up to a multiple of 8, so 0x1011 gives 0x1018. Those below 0x1010 or past
    // the end of RAM return 0.
    const Case addr[] = {
        {0x1011, 0x1018}, {0x100F, 0}, {0x80000, 0}, {0x1010, 0x1010}, {0x7FFF8, 0x7FFF8}};
    for (const Case &c : addr)
        EXPECT_EQ(SpuSetTransferStartAddr(c.in), c.out) << std::hex << c.in;

    std::vector<uint8_t> big(0x80000, 0xAB);
    SpuSetTransferStartAddr(0x1010);
    // The request is longer than the room left and is cut to 0x80000 - 0x1010 bytes.
    EXPECT_EQ(SpuWrite(big.data(), 0x80000), 0x7EFF0u);
    EXPECT_EQ(g_Spu.ram[0x7FFFF], 0xAB);
    EXPECT_EQ(FakeKernel_Count(KEVENT_CLASS_SPU), 1) << "no callback: the transfer event";

    // A DMA transfer calls the callback before SpuWrite returns.
    EXPECT_EQ(SpuSetTransferCallback(OnTransfer), nullptr);
    g_inWrite = 1;
    const uint8_t bytes[32] = {1, 2, 3};
    SpuSetTransferStartAddr(0x2000);
    EXPECT_EQ(SpuWrite(bytes, 32), 32u);
    g_inWrite = 0;
    EXPECT_EQ(g_transferCalls, 1);
    EXPECT_EQ(g_Spu.ram[0x2002], 3);

    // I/O mode goes through the data register, without callback or event.
    EXPECT_EQ(SpuSetTransferMode(SPU_TRANSFER_BY_IO), 1);
    const uint8_t io[5] = {9, 8, 7, 6, 5};
    SpuSetTransferStartAddr(0x3000);
    SpuWrite(io, 5);
    // The fifth byte shows that an odd size is written to its end.
    EXPECT_EQ(g_Spu.ram[0x3004], 5);
    EXPECT_EQ(g_transferCalls, 1);
    EXPECT_EQ(Reg(SPU_CONTROL) & SPU_CTRL_TRANSFER_MASK, 0);
    EXPECT_EQ(SpuSetTransferMode(SPU_TRANSFER_BY_DMA), 0);

    // Clamped to 0 to 63, the range of the six bits at bit 8 of the control register.
    EXPECT_EQ(SpuSetNoiseClock(70), 63);
    EXPECT_EQ((Reg(SPU_CONTROL) >> 8) & 0x3F, 63);
    EXPECT_EQ(SpuSetNoiseClock(-3), 0);
    EXPECT_EQ(SpuSetIRQ(SPU_ON), SPU_ON);
    EXPECT_TRUE(Reg(SPU_CONTROL) & SPU_CTRL_IRQ);
    // A value that is neither SPU_ON nor SPU_OFF is handed back and leaves the interrupt bit as it
    // was.
    EXPECT_EQ(SpuSetIRQ(7), 7);
    EXPECT_TRUE(Reg(SPU_CONTROL) & SPU_CTRL_IRQ);
    SpuSetIRQ(SPU_OFF);
    EXPECT_FALSE(Reg(SPU_CONTROL) & SPU_CTRL_IRQ);

    SpuCommonAttr common = {};
    common.mask = SPU_COMMON_MVOLL | SPU_COMMON_MVOLR | SPU_COMMON_MVOLMODEL | SPU_COMMON_CDVOLL |
                  SPU_COMMON_CDMIX;
    common.mvol = {200, 0x1ABC};
    common.mvolmode = {3, 3};
    common.cd.volume.left = -2;
    common.cd.mix = 1;
    SpuSetCommonAttr(&common);
    // In sweep mode the volume has seven bits, so 200 becomes 127.
    EXPECT_EQ(Reg(SPU_MAIN_VOL_L), 0x8000 + 0x2000 + 127) << "a sweep, volume clamped";
    EXPECT_EQ(Reg(SPU_MAIN_VOL_R), 0x1ABC) << "mode not selected: plain volume";
    EXPECT_EQ(Reg(SPU_CD_VOL_L), 0xFFFE);
    EXPECT_TRUE(Reg(SPU_CONTROL) & SPU_CTRL_CD_AUDIO);

    int16_t env = 7;
    // Each voice has 16 bytes of registers, with the envelope at 0xC: voice 3 is byte 0x3C.
    spu_RXX[(3 * 16 + 0xC) / 2] = 0x1234;
    SpuGetVoiceEnvelope(3, &env);
    EXPECT_EQ(env, 0x1234);
    // There are 24 voices, 0 to 23; the first number past them gives 0 instead of reading another
    // register.
    SpuGetVoiceEnvelope(24, &env);
    EXPECT_EQ(env, 0);
    SpuGetVoiceEnvelope(3, nullptr);
}

int g_status;
void DriverTransferDone(void)
{
    g_status = 0;
}

class LibSpuStart : public SoundTest
{
};

TEST_F(LibSpuStart, SoundDriverStartUpSequenceCompletes)
{
    FakeKernel_Reset();
    SoundTest_ResetSpu();
    _spu_isCalled = 0;
    SpuInit();
    EXPECT_EQ(Reg(SPU_CONTROL), 0xC000);
    EXPECT_EQ(g_Spu.ram[0x1000], 0x07) << "the silent loop block at 0x1000";
    EXPECT_EQ(g_FakeKernel.dma[4], _spu_FiDMA);
    // Back at 0, so each critical section entered during init was also left.
    EXPECT_EQ(g_FakeKernel.critical_depth, 0);

    // What the sound driver does at start-up.
    SpuStart();
    uint32_t table[2 * 5] = {};
    EXPECT_EQ(SpuInitMalloc(4, table), 4);
    SpuSetTransferMode(0);
    EXPECT_EQ(SpuSetTransferStartAddr(0x1010), 0x1010u);
    g_status = 1;
    SpuSetTransferCallback(DriverTransferDone);
    uint8_t silent[32] = {};
    silent[16 + 1] = 0x03;
    SpuWrite(silent, 32);
    int spins = 0;
    // The driver's wait for its callback. The cap keeps a callback that never comes from hanging
    // the test; with the transfer done inside SpuWrite the loop does not turn once.
    while (g_status == 1 && spins < 1000)
        spins++;
    EXPECT_EQ(g_status, 0) << "the transfer finished inside SpuWrite";
    EXPECT_EQ(spins, 0);
    SpuSetIRQ(0);
    EXPECT_EQ(SpuSetIRQCallback(nullptr), nullptr);
    // Byte 17 is the flag byte of the second 16-byte block, so both blocks arrived.
    EXPECT_EQ(g_Spu.ram[0x1010 + 17], 0x03);

    SpuQuit();
    EXPECT_EQ(_spu_isCalled, 0);
    EXPECT_EQ(g_FakeKernel.dma[4], nullptr);
}

} // namespace
