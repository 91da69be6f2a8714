// Sample banks into sound RAM and the instrument table: ranges, halves,
// rebasing, and refusal of banks that would overflow the table.
#include "game/sound/orvo_setup.h"
#include "game/sound/orvo_tick.h"
#include "support/orvo_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

bool TableIsZero(uint32_t first, uint32_t end)
{
    for (uint32_t i = first; i < end; i++)
        if (g_OrvoInstrumentTable[i].pitch[0] != 0) return false;
    return true;
}

TEST(OrvoSampleBanks, SampleBlockRangesAndOverflowRefused)
{
    OrvoTest_Reset();
    std::vector<uint8_t> all = OrvoFixture("bank", "0 0 0x20000 0x1000");
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(Spu_UploadSampleBlock(all.data(), 1), 0);
    EXPECT_EQ(g_OrvoInstrumentTable[255].pitch[0], 0x1000u) << "first 0, end 0: 256 records";
    EXPECT_EQ(g_OrvoInstrumentTable[0].start, 0u) << "sample blocks keep their addresses";

    struct Case {
        const char *name;
        const char *args;
    } refused[] = {
        {"end past the table", "200 300 0x20000 0x1000"},
        {"first after end", "10 5 0x20000 0x1000"},
        {"data past sound RAM", "0 1 0x7FFF0 0x1000"},
    };
    for (const Case &c : refused) {
        OrvoTest_Reset();
        std::vector<uint8_t> bank = OrvoFixture("bank", c.args);
        ASSERT_FALSE(bank.empty()) << c.name;
        EXPECT_EQ(Spu_UploadSampleBlock(bank.data(), 1), -1) << c.name;
        EXPECT_EQ(Spu_GetTransferStatus(), -1) << c.name;
        EXPECT_TRUE(TableIsZero(0, 256)) << c.name << ": the table is unchanged";
    }
    std::vector<uint8_t> bad = all;
    bad[0] = 0;
    OrvoTest_Reset();
    EXPECT_EQ(Spu_UploadSampleBlock(bad.data(), 1), -1);
}

TEST(OrvoSampleBanks, MusicBankHalvesRebaseAndLimits)
{
    OrvoTest_Reset();
    std::vector<uint8_t> small = OrvoFixture("bank", "0 10 0 0x1000");
    ASSERT_FALSE(small.empty());
    Spu_SetStreamModeA();
    EXPECT_EQ(Orvo_StepNoteSequencer(small.data(), uint32_t(small.size() - 32)), 32)
        << "half the sample left";
    EXPECT_EQ(Orvo_StepNoteSequencer(small.data() + small.size() - 32, 32), 0);
    EXPECT_EQ(g_OrvoInstrumentTable[32].start, 0x8000u) << "idle music: the main half, rebased";
    EXPECT_EQ(g_OrvoVoiceKeyOnState & 0x100, 0u);

    g_OrvoPrimaryBank->active = 1; // music on the main half plays
    Spu_SetStreamModeA();
    EXPECT_EQ(Orvo_StepNoteSequencer(small.data(), uint32_t(small.size())), 0);
    EXPECT_EQ(g_OrvoInstrumentTable[80].start, 0x38000u)
        << "the half the playing music does not use";
    EXPECT_EQ(g_OrvoVoiceKeyOnState & 0x100, 0x100u);

    std::vector<uint8_t> big = OrvoFixture("bank", "0 49 0 0x1000");
    Spu_SetStreamModeA();
    EXPECT_EQ(Orvo_StepNoteSequencer(big.data(), uint32_t(big.size())), 0);
    EXPECT_EQ(g_OrvoVoiceKeyOnState & 0x100, 0u) << "49 records always go to the main half";

    OrvoTest_Reset();
    std::vector<uint8_t> huge = OrvoFixture("bank", "0 225 0 0x1000");
    Spu_SetStreamModeA();
    EXPECT_EQ(Orvo_StepNoteSequencer(huge.data(), uint32_t(huge.size())), -1)
        << "225 records from index 32 overflow";
    EXPECT_TRUE(TableIsZero(0, 256));
    Spu_SetStreamModeA();
    EXPECT_EQ(Orvo_StepNoteSequencer(small.data(), 100), -1) << "a first piece without all records";

    EXPECT_EQ(Spu_UploadStreamBlockB(2, small.data()), 1);
    EXPECT_EQ(Spu_UploadStreamBlockB(1, small.data()), 0);
    EXPECT_EQ(g_OrvoInstrumentTable[144].start, 0x6A000u);
    std::vector<uint8_t> too_many = OrvoFixture("bank", "0 113 0 0x1000");
    EXPECT_EQ(Spu_UploadStreamBlockB(1, too_many.data()), -1)
        << "113 records from index 144 overflow";
    Spu_SetStreamModeB();
    EXPECT_EQ(Spu_UploadStreamBlockA(7, small.data(), uint32_t(small.size())), -1)
        << "slot A 7 has no room left";
}

} // namespace
