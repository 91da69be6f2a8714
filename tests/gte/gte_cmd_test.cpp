// GTE command arithmetic and flags.
#include "lumo/gte_internal.h"
#include "lumo/lumo_gte.h"

#include "support/gte_camera.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The low six bits of a command word select the command. Bit 19 (sf) shifts results right by 12
// and bit 10 (lm) clamps negative IR results to 0.
constexpr uint32_t kRtps = 0x180001, kRtpt = 0x280030, kNclip = 0x1400006, kAvsz3 = 0x158002D,
                   kAvsz4 = 0x168002E, kSqr = 0xA80428;

int32_t Pack(int x, int y)
{
    return TestGte_Pack(x, y);
}

// Each matrix control word holds two 16-bit elements, so 4096 (1.0) in words 0, 2 and 4 sets the
// diagonal and leaves its neighbours zero. With H equal to TRZ, a vertex at z = 0 projects at a
// ratio of one: its x and y are simply added to the screen offset.
struct GteCmd : ::testing::Test {
    void SetUp() override
    {
        // The registers are global, so values from an earlier test would otherwise remain.
        std::memset(&g_gte, 0, sizeof g_gte);
        // Identity rotation, TR = (0, 0, 1000), H 1000, offset (160, 120).
        Lumo_GteCtrlWrite(0, 4096);
        Lumo_GteCtrlWrite(2, 4096);
        Lumo_GteCtrlWrite(4, 4096);
        Lumo_GteCtrlWrite(7, 1000);
        Lumo_GteCtrlWrite(26, 1000);
        Lumo_GteCtrlWrite(24, 160 << 16);
        Lumo_GteCtrlWrite(25, 120 << 16);
    }
    // Vertex n (0 to 2) takes data registers 2n for the x, y pair and 2n + 1 for z.
    void SetV(int n, int x, int y, int z)
    {
        Lumo_GteDataWrite(2 * n, Pack(x, y));
        Lumo_GteDataWrite(2 * n + 1, z);
    }
    // FLAG is read as unsigned because bit 31, the error summary, would make it negative.
    uint32_t Flag() { return (uint32_t)Lumo_GteCtrlRead(31); }
};

// For i = 0 the formula gives 1025 / 2 - 257 = 255. For i = 256 it gives 513 / 2 - 257 = -1, which
// the table stores as 0.
TEST(GteTables, DivisionTableFollowsItsFormula)
{
    for (int i = 0; i <= 256; i++) {
        const int v = (0x40000 / (i + 0x100) + 1) / 2 - 0x101;
        EXPECT_EQ(g_gte_unr[i], v > 0 ? v : 0) << i;
    }
    EXPECT_EQ(g_gte_unr[0], 0xFF);
    EXPECT_EQ(g_gte_unr[256], 0);
}

TEST_F(GteCmd, RtpsOfTheExampleVertex)
{
    SetV(0, 100, 50, 0);
    Lumo_GteCommand(kRtps);
    EXPECT_EQ(Lumo_GteDataRead(19), 1000);           // SZ3
    EXPECT_EQ(Lumo_GteDataRead(14), Pack(260, 170)); // SXY2 (q = 65536)
    EXPECT_EQ(Lumo_GteDataRead(15), Pack(260, 170)); // SXYP
    EXPECT_EQ(Lumo_GteDataRead(8), 0);               // IR0
    EXPECT_EQ(Lumo_GteDataRead(25), 100);
    EXPECT_EQ(Lumo_GteDataRead(27), 1000);
    EXPECT_EQ(Flag(), 0u);
}

// The divide overflows once H reaches twice the depth, which sets bit 17 and the summary bit 31.
TEST_F(GteCmd, RtpsAtDepthZeroSaturatesTheDivide)
{
    Lumo_GteCtrlWrite(7, 0);
    SetV(0, 1, 1, 0);
    Lumo_GteCommand(kRtps);
    EXPECT_EQ(Flag(), 0x80000000u | 1u << 17);
    // q = 0x1FFFF: SX = 160 + (0x1FFFF * 1 >> 16) = 161.
    EXPECT_EQ(Lumo_GteDataRead(14), Pack(161, 121));
}

TEST_F(GteCmd, RtpsClampsScreenCoordinates)
{
    // The offset adds 160 to vx at depth 1000, so 4840 gives 5000 and 863 lands exactly on the
    // limit of 1023. Bit 14 marks a clamped SX. In the last case 0x1FFFF * 32767 also passes 2^31,
    // which adds bit 16 for the MAC0 overflow.
    const struct {
        const char *name;
        int vx;
        int sx;
        uint32_t flag;
    } cases[] = {
        {"SX 5000", 4840, 1023, 0x80000000u | 1u << 14},
        {"SX -5000", -5160, -1024, 0x80000000u | 1u << 14},
        {"SX 1023 fits", 863, 1023, 0},
        // Depth 1 also saturates the divide.
        {"SX beyond 16 bits", 32767, 1023, 0x80000000u | 1u << 17 | 1u << 16 | 1u << 14},
    };
    for (const auto &c : cases) {
        if (c.vx == 32767) Lumo_GteCtrlWrite(7, 1);
        SetV(0, c.vx, 0, 0);
        Lumo_GteCommand(kRtps);
        EXPECT_EQ((int16_t)Lumo_GteDataRead(14), c.sx) << c.name;
        EXPECT_EQ(Flag(), c.flag) << c.name;
        // Restores the depth that the last case changes, so the cases do not depend on their
        // order.
        Lumo_GteCtrlWrite(7, 1000);
    }
}

TEST_F(GteCmd, RtpsDepthCue)
{
    // q = 65536 at depth 1000; D = q * DQA + DQB.
    Lumo_GteCtrlWrite(27, 16);
    Lumo_GteCtrlWrite(28, 4096);
    SetV(0, 0, 0, 0);
    Lumo_GteCommand(kRtps);
    EXPECT_EQ(Lumo_GteDataRead(24), 65536 * 16 + 4096);
    // IR0 is the sum shifted right by 12: 1052672 >> 12 = 257.
    EXPECT_EQ(Lumo_GteDataRead(8), 257);
    EXPECT_EQ(Flag(), 0u);
    // The sum is now -65536 + 4096 = -61440, so IR0 clamps to 0 and sets bit 12. DQB and the
    // vertex are still those of the first run.
    Lumo_GteCtrlWrite(27, -1);
    Lumo_GteCommand(kRtps);
    EXPECT_EQ(Lumo_GteDataRead(8), 0);
    EXPECT_EQ(Flag(), 1u << 12); // IR0 is not summarised
}

// Four runs fill the four depth entries exactly, but screen coordinates have three entries, so the
// first x, 160, has fallen out and 161 is the oldest left.
TEST_F(GteCmd, RtpsPushesTheFifos)
{
    // The screen x comes from the offset alone, the depth from TRZ.
    SetV(0, 0, 0, 0);
    for (int i = 0; i < 4; i++) {
        Lumo_GteCtrlWrite(24, (160 + i) << 16);
        Lumo_GteCtrlWrite(7, 1000 + i);
        Lumo_GteCommand(kRtps);
    }
    EXPECT_EQ(Lumo_GteDataRead(16), 1000);
    EXPECT_EQ(Lumo_GteDataRead(17), 1001);
    EXPECT_EQ(Lumo_GteDataRead(19), 1003);
    EXPECT_EQ((int16_t)Lumo_GteDataRead(12), 161);
    EXPECT_EQ((int16_t)Lumo_GteDataRead(13), 162);
    EXPECT_EQ((int16_t)Lumo_GteDataRead(14), 163);
}

// Three new depths are pushed into a queue of four, so the old SZ3 moves down to SZ0. With depths
// 1000, 2000 and 4000, the second x is 160 + 21 * 1000 / 2000 = 170.5, and the fraction is
// dropped. MAC1 keeps the value of the last vertex.
TEST_F(GteCmd, RtptFillsAllThreeAndKeepsOldSz3)
{
    Lumo_GteDataWrite(19, 777);
    SetV(0, 10, 0, 0);
    SetV(1, 21, 0, 1000);
    SetV(2, 30, 0, 3000);
    Lumo_GteCommand(kRtpt);
    EXPECT_EQ(Lumo_GteDataRead(16), 777);
    EXPECT_EQ(Lumo_GteDataRead(17), 1000);
    EXPECT_EQ(Lumo_GteDataRead(18), 2000);
    EXPECT_EQ(Lumo_GteDataRead(19), 4000);
    EXPECT_EQ((int16_t)Lumo_GteDataRead(12), 170);
    EXPECT_EQ((int16_t)Lumo_GteDataRead(13), 170);
    EXPECT_EQ((int16_t)Lumo_GteDataRead(14), 167); // 160 + 30 * 1000 / 4000
    EXPECT_EQ(Lumo_GteDataRead(15), Lumo_GteDataRead(14));
    EXPECT_EQ(Lumo_GteDataRead(25), 30);
}

TEST_F(GteCmd, RtpsIr3FlagFollowsTheShiftedDepth)
{
    // sf = 0: MAC3 is unshifted and IR3 saturates, but the depth fits: no bit 22.
    Lumo_GteCtrlWrite(7, 100);
    SetV(0, 0, 0, 0);
    Lumo_GteCommand(kRtps & ~(1u << 19));
    // 100 * 4096 = 409600 without the shift. The flag test looks at 409600 >> 12 = 100, which is
    // within range.
    EXPECT_EQ(Lumo_GteDataRead(27), 409600);
    EXPECT_EQ(Lumo_GteDataRead(11), 32767);
    EXPECT_EQ(Flag() & (1u << 22), 0u);
}

// MAC0 is twice the signed area of the triangle: 10 * 10 = 100 for the first one. Swapping the
// last two points reverses the winding and so the sign.
TEST_F(GteCmd, Nclip)
{
    Lumo_GteDataWrite(12, Pack(0, 0));
    Lumo_GteDataWrite(13, Pack(10, 0));
    Lumo_GteDataWrite(14, Pack(0, 10));
    Lumo_GteCommand(kNclip);
    EXPECT_EQ(Lumo_GteDataRead(24), 100);
    EXPECT_EQ(Flag(), 0u);
    Lumo_GteDataWrite(13, Pack(0, 10));
    Lumo_GteDataWrite(14, Pack(10, 0));
    Lumo_GteCommand(kNclip);
    EXPECT_EQ(Lumo_GteDataRead(24), -100);
    // 32767 * 65535 + 32768 * 32768 passes 2^31.
    Lumo_GteDataWrite(12, Pack(32767, 0));
    Lumo_GteDataWrite(13, Pack(-32768, 32767));
    Lumo_GteDataWrite(14, Pack(0, -32768));
    Lumo_GteCommand(kNclip);
    EXPECT_EQ(Flag(), 0x80000000u | 1u << 16);
}

TEST_F(GteCmd, AverageZ)
{
    Lumo_GteCtrlWrite(29, 341);
    Lumo_GteDataWrite(17, 3000);
    Lumo_GteDataWrite(18, 3000);
    Lumo_GteDataWrite(19, 3000);
    Lumo_GteCommand(kAvsz3);
    EXPECT_EQ(Lumo_GteDataRead(24), 3069000);
    // 341 * 9000 = 3069000, and shifting right by 12 leaves 749. The negative factor below gives a
    // negative average, which clamps to 0 and sets bit 18.
    EXPECT_EQ(Lumo_GteDataRead(7), 749);
    EXPECT_EQ(Flag(), 0u);

    Lumo_GteCtrlWrite(29, -341);
    Lumo_GteCommand(kAvsz3);
    EXPECT_EQ(Lumo_GteDataRead(7), 0);
    EXPECT_EQ(Flag(), 0x80000000u | 1u << 18);

    Lumo_GteCtrlWrite(30, 256);
    Lumo_GteDataWrite(16, 1000);
    // SZ1 to SZ3 still hold 3000, since averaging pushes nothing, so the sum is 1000 + 9000.
    Lumo_GteCommand(kAvsz4);
    EXPECT_EQ(Lumo_GteDataRead(7), (256 * 10000) >> 12);
    // Wrapping product: 0x7FFF * 4 * 0xFFFF overflows 32 bits, no MAC0 bits.
    Lumo_GteCtrlWrite(30, 0x7FFF);
    for (int r = 16; r < 20; r++)
        Lumo_GteDataWrite(r, 0xFFFF);
    Lumo_GteCommand(kAvsz4);
    // The product 8589541380 keeps its low 32 bits, which read as -393212.
    EXPECT_EQ(Lumo_GteDataRead(24), (int32_t)(uint32_t)(0x7FFFull * 4 * 0xFFFF));
    EXPECT_EQ(Flag() & (3u << 15), 0u);
}

TEST_F(GteCmd, SqrGpfAndOp)
{
    Lumo_GteDataWrite(9, 300);
    Lumo_GteDataWrite(10, -2);
    Lumo_GteDataWrite(11, 0);
    Lumo_GteCommand(kSqr);
    EXPECT_EQ(Lumo_GteDataRead(25), 21); // 90000 >> 12
    EXPECT_EQ(Lumo_GteDataRead(26), 0);

    // OP with lm: RT diagonal (4096, 4096, 4096) x IR (1, -2, 3).
    Lumo_GteDataWrite(9, 1);
    Lumo_GteDataWrite(10, -2);
    Lumo_GteDataWrite(11, 3);
    Lumo_GteCommand(0x0C | 1u << 19 | 1u << 10);
    // MAC = (3 + 2, 1 - 3, -2 - 1); lm clamps the negative two to 0.
    EXPECT_EQ(Lumo_GteDataRead(25), 5);
    EXPECT_EQ(Lumo_GteDataRead(26), -2);
    EXPECT_EQ(Lumo_GteDataRead(27), -3);
    EXPECT_EQ(Lumo_GteDataRead(9), 5);
    EXPECT_EQ(Lumo_GteDataRead(10), 0);
    EXPECT_EQ(Lumo_GteDataRead(11), 0);
    // Bits 23 and 22 record the clamps of IR2 and IR3. Bit 23 is the one that raises the summary
    // bit.
    EXPECT_EQ(Flag(), 0x80000000u | 1u << 23 | 1u << 22);

    // GPF: IR0 x IR, shifted, pushed as colour.
    Lumo_GteDataWrite(8, 2048);
    Lumo_GteDataWrite(9, 4096);
    Lumo_GteDataWrite(10, 8192);
    // The low 16 bits of 100000 read back as -31072, so this channel tests a negative colour.
    Lumo_GteDataWrite(11, 100000 & 0xFFFF);
    Lumo_GteDataWrite(6, 0x7F000000);
    Lumo_GteCommand(0x3D | 1u << 19);
    EXPECT_EQ(Lumo_GteDataRead(25), 2048);
    // IR0 is one half, and a colour byte is MAC >> 4. Red is 2048 >> 4 = 0x80, green is 4096 >> 4
    // = 256 and clamps to 0xFF, and blue is negative and clamps to 0. The top byte comes from
    // register 6.
    EXPECT_EQ((uint32_t)Lumo_GteDataRead(22), 0x7F000000u | 0x00 << 16 | 0xFF << 8 | 0x80);
    EXPECT_EQ(Flag(), 1u << 20 | 1u << 19); // colour bits are not summarised
}

// The command word picks the matrix in bits 17-18, the vector in bits 15-16 and the translation in
// bits 13-14.
TEST_F(GteCmd, MvmvaSelectsItsOperands)
{
    // RT x V0 + TR.
    SetV(0, 1, 2, 3);
    Lumo_GteCommand(0x480012);
    EXPECT_EQ(Lumo_GteDataRead(25), 1);
    EXPECT_EQ(Lumo_GteDataRead(27), 1003);
    // RT x IR, no translation.
    Lumo_GteDataWrite(9, 7);
    Lumo_GteDataWrite(10, 8);
    Lumo_GteDataWrite(11, 9);
    Lumo_GteCommand(0x49E012);
    EXPECT_EQ(Lumo_GteDataRead(25), 7);
    EXPECT_EQ(Lumo_GteDataRead(27), 9);
    // cv = FC: the far colour and the X column drop out of the result.
    Lumo_GteCtrlWrite(21, 1000);
    Lumo_GteCtrlWrite(22, 1000);
    Lumo_GteCtrlWrite(23, 1000);
    Lumo_GteCtrlWrite(8, 4096 | 4096 << 16); // LLM row 0: (4096, 4096, 0)
    SetV(1, 5, 6, 7);
    Lumo_GteCommand(1u << 19 | 1u << 17 | 1u << 15 | 2u << 13 | 0x12); // LLM x V1 + FC
    // Only the y column counts: 4096 * 6 >> 12 = 6, without the 5 of x or the 1000 of FC.
    EXPECT_EQ(Lumo_GteDataRead(25), 6);
    EXPECT_EQ(Flag(), 0u);
}

TEST_F(GteCmd, ColourCommandsPushTheFifo)
{
    // DPCS with IR0 = 0 keeps the colour: RGB2 = RGBC's bytes.
    Lumo_GteDataWrite(6, 0x40302010);
    Lumo_GteDataWrite(8, 0);
    Lumo_GteCommand(0x780010);
    EXPECT_EQ((uint32_t)Lumo_GteDataRead(22), 0x40302010u);
    // Red 0x10 is held in MAC1 with four fraction bits.
    EXPECT_EQ(Lumo_GteDataRead(25), 0x10 << 4);
    // IR0 = 4096 gives the far colour (FC = (255, 0, 128) << 4).
    Lumo_GteCtrlWrite(21, 255 << 4);
    Lumo_GteCtrlWrite(22, 0);
    Lumo_GteCtrlWrite(23, 128 << 4);
    Lumo_GteDataWrite(8, 4096);
    Lumo_GteCommand(0x780010);
    EXPECT_EQ((uint32_t)Lumo_GteDataRead(22), 0x408000FFu);
    // The second push moved the first colour down from RGB2 to RGB1.
    EXPECT_EQ((uint32_t)Lumo_GteDataRead(21), 0x40302010u);
}

} // namespace
