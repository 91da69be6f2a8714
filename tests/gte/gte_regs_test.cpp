// GTE register access rules and LZCR.
#include "lumo/gte_internal.h"
#include "lumo/lumo_gte.h"
#include "lumo/pgxp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Clears the global register file, so a register that a test has not written reads as zero.
struct GteRegs : ::testing::Test {
    void SetUp() override { std::memset(&g_gte, 0, sizeof g_gte); }
};

// One write and the value expected back. `control` chooses between the control and the data
// registers, which share the same numbers.
struct RegCase {
    const char *name;
    bool control;
    int reg;
    int32_t written;
    int32_t read;
};

TEST_F(GteRegs, WritesReadBackByTheirRules)
{
    // Rows run in order on one register file, without a reset between them. The OFY row shows that
    // dropping the fraction rounds down, not toward zero: -10.25 becomes -11. Register numbers
    // outside 0 to 31 take no write and read as 0.
    const RegCase cases[] = {
        {"VZ0 keeps low 16 bits", false, 1, 0x15678, 0x5678},
        {"VZ0 sign-extends", false, 1, 0x8000, -32768},
        {"VXY1 raw pair", false, 2, (int32_t)0xFFFE0003, (int32_t)0xFFFE0003},
        {"OTZ zero-extends", false, 7, 0xF000, 0xF000},
        {"IR0 sign-extends", false, 8, 0xF000, -4096},
        {"IR3 sign-extends", false, 11, 0x18000, -32768},
        {"SZ2 zero-extends", false, 18, 0x1FFFF, 0xFFFF},
        {"SXY1 pair", false, 13, (int32_t)0x8001FFFF, (int32_t)0x8001FFFF},
        {"RES1 raw", false, 23, 0x12345678, 0x12345678},
        {"MAC2 raw", false, 26, -7, -7},
        {"IRGB reads 0", false, 28, 0x7FFF, 0},
        {"ORGB reads 0", false, 29, 0x7FFF, 0},
        {"LZCR ignores writes", false, 31, 5, 32},
        {"data 32 ignored", false, 32, 5, 0},
        {"RT11/RT12 pair", true, 0, (int32_t)0x8000FFFF, (int32_t)0x8000FFFF},
        {"RT33 sign-extends", true, 4, 0x1FFFF, -1},
        {"TRZ raw", true, 7, -123456, -123456},
        {"OFX drops the fraction", true, 24, (int32_t)(160.5 * 65536), 160 * 65536},
        {"OFY negative", true, 25, -(int32_t)(10.25 * 65536), -11 * 65536},
        {"H zero-extends", true, 26, 0xF000, 61440},
        {"DQA sign-extends", true, 27, 0xEF9E, -4194},
        {"ZSF4 sign-extends", true, 30, 0x8000, -32768},
        {"FLAG raw", true, 31, (int32_t)0x80001000, (int32_t)0x80001000},
        {"control 40 ignored", true, 40, 5, 0},
        {"negative number ignored", true, -1, 5, 0},
    };
    for (const RegCase &c : cases) {
        // LZCR is computed from LZCS, register 30. A zero there makes the count 32, so the ignored
        // 5 cannot be mistaken for it.
        if (c.reg == 31 && !c.control) Lumo_GteDataWrite(30, 0);
        if (c.control) {
            Lumo_GteCtrlWrite(c.reg, c.written);
            EXPECT_EQ(Lumo_GteCtrlRead(c.reg), c.read) << c.name;
        } else {
            Lumo_GteDataWrite(c.reg, c.written);
            EXPECT_EQ(Lumo_GteDataRead(c.reg), c.read) << c.name;
        }
    }
}

// Unpacking 0x7FFF into IR1 to IR3 would put 31 << 7 = 3968 in each, which none of the three
// starting values equals.
TEST_F(GteRegs, IrgbWriteLeavesIrAlone)
{
    Lumo_GteDataWrite(9, 100);
    Lumo_GteDataWrite(10, 200);
    Lumo_GteDataWrite(11, 300);
    Lumo_GteDataWrite(28, 0x7FFF);
    EXPECT_EQ(Lumo_GteDataRead(9), 100);
    EXPECT_EQ(Lumo_GteDataRead(10), 200);
    EXPECT_EQ(Lumo_GteDataRead(11), 300);
}

// The count covers the leading bits equal to the sign bit, that bit included. So -65536 has 16
// leading ones, 65535 has 16 leading zeros, and both 0 and -1 give the full 32.
TEST_F(GteRegs, LzcrCountsLeadingSignBits)
{
    const struct {
        int32_t lzcs, lzcr;
    } cases[] = {{0, 32},        {-1, 32},    {1, 31},      {1 << 30, 1},
                 {INT32_MIN, 1}, {65535, 16}, {-65536, 16}, {0x7FFFFFFF, 1}};
    for (const auto &c : cases) {
        Lumo_GteDataWrite(30, c.lzcs);
        EXPECT_EQ(Lumo_GteDataRead(30), c.lzcs);
        EXPECT_EQ(Lumo_GteDataRead(31), c.lzcr) << "LZCS " << c.lzcs;
    }
}

// A direct write to register 15 pushes nothing into registers 12 to 14, and a write to 14 does not
// reach 15. A projection command, by contrast, sets both 14 and 15.
TEST_F(GteRegs, SxypIsApartFromTheFifo)
{
    Lumo_GteDataWrite(15, 0x00050006);
    EXPECT_EQ(Lumo_GteDataRead(12), 0);
    EXPECT_EQ(Lumo_GteDataRead(14), 0);
    Lumo_GteDataWrite(14, 0x00070008);
    EXPECT_EQ(Lumo_GteDataRead(15), 0x00050006);
    EXPECT_EQ(Lumo_GteDataRead(13), 0);
}

TEST_F(GteRegs, EmptyOpcodeChangesNothing)
{
    // Working commands start FLAG afresh, so a surviving 0x1234 shows that these two did not even
    // do that. The extra bits in the second word are option fields around opcode 0x3B.
    Lumo_GteCtrlWrite(31, 0x1234);
    Lumo_GteDataWrite(25, 77);
    Lumo_GteCommand(0x02);
    Lumo_GteCommand(0x7F0000 | 0x3B);
    EXPECT_EQ(Lumo_GteCtrlRead(31), 0x1234);
    EXPECT_EQ(Lumo_GteDataRead(25), 77);
}

TEST_F(GteRegs, StoreSxyToStoresAndDropsStaleVertices)
{
    // PGXP keeps the precise projected position beside the rounded screen word, and a lookup finds
    // it by address and value.
    Lumo_PgxpSetActive(1);
    // A projected vertex attached to a word ...
    Lumo_GteCtrlWrite(0, 4096);
    Lumo_GteCtrlWrite(2, 4096);
    Lumo_GteCtrlWrite(4, 4096);
    Lumo_GteCtrlWrite(7, 1000);
    Lumo_GteCtrlWrite(26, 1000);
    Lumo_GteDataWrite(0, 50 << 16 | 100);
    Lumo_GteDataWrite(1, 0);
    Lumo_GteCommand(0x180001);
    int32_t word = 0;
    Lumo_GteStoreSxyTo(14, &word);
    EXPECT_EQ(word, Lumo_GteDataRead(14));
    float x, y, w;
    EXPECT_EQ(Lumo_PgxpLookupVertex(&word, word, &x, &y, &w), 1);
    // ... is dropped by a store of a non-SXY register to the same word.
    const int32_t projected = word;
    Lumo_GteDataWrite(7, 42);
    Lumo_GteStoreSxyTo(7, &word);
    EXPECT_EQ(word, 42);
    EXPECT_EQ(Lumo_PgxpLookupVertex(&word, projected, &x, &y, &w), 0);
    // The switch is global, so it is turned off again for the tests that follow.
    Lumo_PgxpSetActive(0);
}

} // namespace
