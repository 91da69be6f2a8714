// Fixed-point helpers and the SDK geometry calls run through the GTE.
#include "game/runtime/int_math.h"
#include "game/render/geom_calls.h"

#include "lumo/lumo_gte.h"

#include <gtest/gtest.h>

namespace
{

// Values are 16.16 fixed point, so 1.0 is 0x10000. The divisor loses its low 8 bits first, which
// turns anything from 0 to 255 into 0; the result is then 0 instead of a division by zero.
TEST(FixedPoint, DivideAndMultiply)
{
    struct Case {
        const char *name;
        int32_t result, expected;
    } cases[] = {
        {"divide by 255 (b >> 8 is 0)", Math_FixedDivide(0x12345, 255), 0},
        {"divide by 0", Math_FixedDivide(0x12345, 0), 0},
        {"1.0 / 1.0", Math_FixedDivide(0x10000, 0x10000), 0x10000},
        {"1.5 x 2.0", Math_FixedMul(0x18000, 0x20000), 0x30000},
        {"-1.5 x 2.0 keeps its sign", Math_FixedMul(-0x18000, 0x20000), -0x30000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

// The smallest accepted distance between near and far is 100: 199 - 100 = 99 leaves both registers
// alone, while 200 - 100 goes through.
TEST(GeomCalls, FogNearFar)
{
    struct Case {
        const char *name;
        int32_t near_z, far_z, h;
        int32_t dqa, dqb; // expected registers; 7 and 9 are the values set before
    } cases[] = {
        {"difference 99 changes nothing", 100, 199, 256, 7, 9},
        {"h 0 changes nothing", 100, 200, 0, 7, 9},
        // d 1000: -(110000) / 1000 = -110, (-110 << 8) / 256 = -110;
        // (1100 << 12) / 1000 = 4505, << 12 = 18452480.
        {"100 to 1100 at 256", 100, 1100, 256, -110, 18452480},
        // d 100: -(100 x 200) / 100 = -200, (-200 << 8) / 1 = -51200, clamped.
        {"DQA clamped", 100, 200, 1, -32768, 33554432},
    };
    for (const Case &c : cases) {
        // The registers outlive a case, so both are set again each time; otherwise a result from
        // the previous case could pass for an unchanged value.
        SetDQA(7);
        SetDQB(9);
        SetFogNearFar(c.near_z, c.far_z, c.h);
        // DQA is a 16-bit register, and the cast restores its sign: -110 may come back as 0xFF92.
        // DQB uses all 32 bits and needs no cast.
        EXPECT_EQ(int16_t(Lumo_GteCtrlRead(27)), c.dqa) << c.name;
        EXPECT_EQ(Lumo_GteCtrlRead(28), c.dqb) << c.name;
    }
}

// Fills the rotation row by row, with 4096 as 1.0. The list must hold nine values, because the
// iterator is advanced nine times without a check.
Matrix Rotation(std::initializer_list<int16_t> e, int32_t tx = 0, int32_t ty = 0, int32_t tz = 0)
{
    Matrix m{};
    auto it = e.begin();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = *it++;
    m.t[0] = tx;
    m.t[1] = ty;
    m.t[2] = tz;
    return m;
}

TEST(GeomCalls, MulMatrix0)
{
    const Matrix identity = Rotation({4096, 0, 0, 0, 4096, 0, 0, 0, 4096});
    const Matrix m1 = Rotation({1, -2, 3, 400, 500, -600, 7000, 8000, -9000}, 11, 12, 13);
    // Row 0 (32767, 32767, 0) x column (4096, 4096, 0) = 65534 saturates;
    // row 1 (-32768, -32768, 0) gives -65536, saturated to -32768.
    const Matrix big = Rotation({32767, 32767, 0, -32768, -32768, 0, 0, 0, 4096});
    const Matrix ones = Rotation({4096, 0, 0, 4096, 0, 0, 0, 0, 4096});
    struct Case {
        const char *name;
        const Matrix &m0, &m1;
        Matrix expected;
    } cases[] = {
        {"identity copies m1's rotation", identity, m1,
         Rotation({1, -2, 3, 400, 500, -600, 7000, 8000, -9000}, 5, 6, 7)},
        {"products past 7.99 saturate", big, ones,
         Rotation({32767, 0, 0, -32768, 0, 0, 0, 0, 4096}, 5, 6, 7)},
    };
    for (const Case &c : cases) {
        // The target starts with the translation 5, 6, 7, which differs from the 11, 12, 13 in m1,
        // so a copied or added translation would show.
        Matrix m2 = Rotation({0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, 6, 7);
        MulMatrix0(&c.m0, &c.m1, &m2);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(m2.m[i][j], c.expected.m[i][j]) << c.name << " " << i << j;
            EXPECT_EQ(m2.t[i], c.expected.t[i]) << c.name << " translation untouched";
        }
    }
}

TEST(GeomCalls, ApplyAndAverage)
{
    // A quarter turn about y: x' = z, z' = -x.
    const Matrix quarter = Rotation({0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, 99, 99, 99);
    const SVector v = {10, 20, 30, 0};
    SVector out{};
    // Only the rotation is applied: x is 30 x 4096 >> 12 = 30, not the 129 it would be with the
    // translation of 99 added.
    ApplyMatrixSV(&quarter, &v, &out);
    EXPECT_EQ(out.vx, 30);
    EXPECT_EQ(out.vy, 20);
    EXPECT_EQ(out.vz, -10);

    // Half of each: (100 x 2048 + 300 x 2048) >> 12 = 200.
    const SVector a = {100, -100, 4000, 0}, b = {300, -300, 0, 0};
    LoadAverageShort12(&a, &b, 2048, 2048, &out);
    EXPECT_EQ(out.vx, 200);
    EXPECT_EQ(out.vy, -200);
    EXPECT_EQ(out.vz, 2000);

    // (200 x 1024 + 40 x 3072) >> 12 = 80; (255 x 4096 + 255 x 4096) >> 12 = 510 -> low byte 254.
    const uint8_t c0[4] = {200, 255, 0, 0}, c1[4] = {40, 255, 0, 0};
    // The fourth byte is a mark: the blend writes three colour bytes and must leave this one as it
    // is.
    uint8_t c2[4] = {0, 0, 0, 0x77};
    LoadAverageCol(c0, c1, 1024, 3072, c2);
    EXPECT_EQ(c2[0], 80);
    LoadAverageCol(c0, c1, 4096, 4096, c2);
    EXPECT_EQ(c2[1], 254);
    EXPECT_EQ(c2[3], 0x77);
}

} // namespace
