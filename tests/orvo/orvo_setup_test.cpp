// Sample banks into sound RAM and the instrument table: ranges, halves,
// rebasing, and refusal of banks that would overflow the table.
#include "game/sound/orvo_setup.h"
#include "game/sound/orvo_tick.h"
#include "support/orvo_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Loads sample banks built by the fixture and checks which instrument records and addresses
// result, or that a refused bank leaves the table alone. The bank strings give the first record,
// the end record, an address and a pitch. The pitch is 0x1000 throughout, so a zero pitch[0] marks
// a record that no bank has filled, which is what this helper looks for from first up to but not
// including end. Music banks go in by pieces: Spu_SetStreamModeA comes before the first piece,
// then Orvo_StepNoteSequencer takes the pieces in order.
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

    // The table has 256 records, so an end of 300 is too far. An end of 5 lies before the first
    // record 10; only an end of 0 has the special meaning of 256. At 0x7FFF0 there are 16 bytes
    // left below 0x80000, too few for the fixture's 64 sample bytes.
    struct Case {
        const char *name;
        const char *args;
    } refused[] = {
        {"end past the table", "200 300 0x20000 0x1000"},
        {"first after end", "10 5 0x20000 0x1000"},
        {"data past sound RAM", "0 1 0x7FFF0 0x1000"},
    };
    for (const Case &c : refused) {
        // The reset clears what an earlier bank may have written, so the zero check below speaks
        // for this bank alone.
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

TEST(OrvoSampleBanks, ABlockFitsWhenItHoldsWhatItsHeaderClaims)
{
    // The fixture bank: 64-byte header, 64 bytes per record, 64 sample bytes.
    const std::vector<uint8_t> two = OrvoFixture("bank", "0 2 0x20000 0x1000");
    const std::vector<uint8_t> all = OrvoFixture("bank", "0 0 0x20000 0x1000");
    const std::vector<uint8_t> backwards = OrvoFixture("bank", "10 5 0x20000 0x1000");
    // The rows below cut blocks at exact offsets, so the fixture's sizes are pinned first: 256
    // bytes for two records and 16512 for 256 records.
    ASSERT_EQ(two.size(), 64u + 2 * 64 + 64);
    ASSERT_EQ(all.size(), 64u + 256 * 64 + 64);
    std::vector<uint8_t> bad_magic = two;
    bad_magic[3] = 'X';
    // The size is passed apart from the block, so a row can claim fewer bytes than the vector
    // holds. The cut after 255 records is 64 + 255 x 64 = 16384 bytes, one record and all the
    // sample bytes short.
    struct Case {
        const char *name;
        const std::vector<uint8_t> *block;
        size_t size;
        bool fits;
    } cases[] = {
        {"two records, whole", &two, two.size(), true},
        {"two records, one sample byte short", &two, two.size() - 1, false},
        {"two records, header only", &two, 64, false},
        {"end 0 means 256 records", &all, all.size(), true},
        {"256 records cut after 255", &all, 64 + 255 * 64, false},
        {"first after end", &backwards, backwards.size(), false},
        {"bad magic", &bad_magic, bad_magic.size(), false},
        {"shorter than a header", &two, 63, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Spu_SampleBlockFits(c.block->data(), c.size), c.fits) << c.name;
    EXPECT_FALSE(Spu_SampleBlockFits(nullptr, 4096));
}

TEST(OrvoSampleBanks, MusicBankHalvesRebaseAndLimits)
{
    OrvoTest_Reset();
    std::vector<uint8_t> small = OrvoFixture("bank", "0 10 0 0x1000");
    ASSERT_FALSE(small.empty());
    Spu_SetStreamModeA();
    // The result is the number of bytes still to come. The bank has 64 + 10 x 64 + 64 = 768 bytes;
    // the first 736 hold the header, all the records and half of the sample, which leaves 32.
    EXPECT_EQ(Orvo_StepNoteSequencer(small.data(), uint32_t(small.size() - 32)), 32)
        << "half the sample left";
    EXPECT_EQ(Orvo_StepNoteSequencer(small.data() + small.size() - 32, 32), 0);
    EXPECT_EQ(g_OrvoInstrumentTable[32].start, 0x8000u) << "idle music: the main half, rebased";
    EXPECT_EQ(g_OrvoVoiceKeyOnState & 0x100, 0u);

    // With bit 0x100 clear the playing music counts as using the main half. The next bank
    // therefore goes to record 80 and address 0x38000, and the bit is set.
    g_OrvoPrimaryBank->active = 1; // music on the main half plays
    Spu_SetStreamModeA();
    EXPECT_EQ(Orvo_StepNoteSequencer(small.data(), uint32_t(small.size())), 0);
    EXPECT_EQ(g_OrvoInstrumentTable[80].start, 0x38000u)
        << "the half the playing music does not use";
    EXPECT_EQ(g_OrvoVoiceKeyOnState & 0x100, 0x100u);

    // The main half starts at record 32 and the other at 80, 48 records apart, so 49 do not fit
    // into a half. The bank goes to the main half although music is still marked as playing.
    std::vector<uint8_t> big = OrvoFixture("bank", "0 49 0 0x1000");
    Spu_SetStreamModeA();
    EXPECT_EQ(Orvo_StepNoteSequencer(big.data(), uint32_t(big.size())), 0);
    EXPECT_EQ(g_OrvoVoiceKeyOnState & 0x100, 0u) << "49 records always go to the main half";

    OrvoTest_Reset();
    // 32 + 225 = 257, one more than the table holds.
    std::vector<uint8_t> huge = OrvoFixture("bank", "0 225 0 0x1000");
    Spu_SetStreamModeA();
    EXPECT_EQ(Orvo_StepNoteSequencer(huge.data(), uint32_t(huge.size())), -1)
        << "225 records from index 32 overflow";
    EXPECT_TRUE(TableIsZero(0, 256));
    Spu_SetStreamModeA();
    // The 100 bytes cover the header and 36 of the 640 record bytes. The first piece must bring
    // all the records.
    EXPECT_EQ(Orvo_StepNoteSequencer(small.data(), 100), -1) << "a first piece without all records";

    EXPECT_EQ(Spu_UploadStreamBlockB(2, small.data()), 1);
    EXPECT_EQ(Spu_UploadStreamBlockB(1, small.data()), 0);
    EXPECT_EQ(g_OrvoInstrumentTable[144].start, 0x6A000u);
    // 144 + 113 = 257, again one record too many.
    std::vector<uint8_t> too_many = OrvoFixture("bank", "0 113 0 0x1000");
    EXPECT_EQ(Spu_UploadStreamBlockB(1, too_many.data()), -1)
        << "113 records from index 144 overflow";
    Spu_SetStreamModeB();
    EXPECT_EQ(Spu_UploadStreamBlockA(7, small.data(), uint32_t(small.size())), -1)
        << "slot A 7 has no room left";
}

} // namespace
