// Geometry library: transforms, projections, cross product and normalisation.
#include "lumo/gte_internal.h"
#include "lumo/libgte.h"
#include "lumo/lumo_gte.h"

#include "support/gte_camera.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

int32_t Pack(int x, int y)
{
    return TestGte_Pack(x, y);
}

// With H 1000 from InitGeom and a depth of 1000, one model unit projects to one pixel around (160,
// 120), so a vertex at x 10 lands at x 170.
struct GeomProj : ::testing::Test {
    void SetUp() override { TestGte_LoadCamera(); }
};

TEST_F(GeomProj, RotTransAndApplyMatrix)
{
    // Matrix elements have 12 fraction bits: 4096 is 1.0, so the axes scale by 2, 1 and -1. For x
    // that gives 20000 x 2 + 10 = 40010.
    Matrix m = {};
    m.m[0][0] = 8192;
    m.m[1][1] = 4096;
    m.m[2][2] = -4096;
    m.t[0] = 10;
    m.t[1] = 20;
    m.t[2] = 30;
    SetRotMatrix(&m);
    SetTransMatrix(&m);
    const SVector v = {20000, -5, 7, 0};
    Vector out;
    int32_t flag = -1;
    RotTrans(&v, &out, &flag);
    EXPECT_EQ(out.vx, 40010); // unsaturated MAC1
    EXPECT_EQ(out.vy, 15);
    EXPECT_EQ(out.vz, 23);
    // Register 9 is IR1, the 16-bit counterpart of MAC1, so 40010 is clamped to 32767. The clamp
    // raises bit 24, and bit 31 is the error summary.
    EXPECT_EQ(Lumo_GteDataRead(9), 32767);
    EXPECT_EQ((uint32_t)flag, 0x80000000u | 1u << 24);

    // Cleared so that a zero in register 25, MAC1, shows afterwards that ApplyMatrix left it
    // alone. It adds no translation either: x is 40000 here, not 40010.
    std::memset(&g_gte, 0, sizeof g_gte);
    EXPECT_EQ(ApplyMatrix(&m, &v, &out), &m);
    EXPECT_EQ(out.vx, 40000);
    EXPECT_EQ(out.vz, -7);
    EXPECT_EQ(Lumo_GteDataRead(25), 0); // registers untouched
}

TEST_F(GeomProj, RotTransPersAtDepth1000)
{
    const SVector v = {100, 50, 0, 0};
    int32_t sxy, p, flag;
    // The return value is a quarter of the depth: 1000 / 4 = 250.
    EXPECT_EQ(RotTransPers(&v, &sxy, &p, &flag), 250);
    EXPECT_EQ(sxy, Pack(260, 170));
    // D = 65536 x -4194 + 320 < 0: IR0 = 0 with bit 12.
    EXPECT_EQ(p, 0);
    // Clamping IR0 sets bit 12 without the summary bit 31, so a nonzero flag need not be negative.
    EXPECT_EQ((uint32_t)flag, 1u << 12);
}

TEST_F(GeomProj, RotTransPers4OrsTheFlags)
{
    const SVector a = {0, 0, 0, 0}, b = {10, 0, 0, 0}, c = {0, 10, 0, 0};
    const SVector far = {5000, 0, 0, 0}; // lands beyond x 1023
    int32_t s[4], p, flag;
    EXPECT_EQ(RotTransPers4(&a, &b, &c, &far, &s[0], &s[1], &s[2], &s[3], &p, &flag), 250);
    EXPECT_EQ(s[1], Pack(170, 120));
    EXPECT_EQ(s[3], Pack(1023, 120));
    // The fourth point would land at x 160 + 5000 = 5160; clamping it to 1023 sets bits 14 and 31.
    // Bit 12 is the same IR0 clamp as for a single vertex.
    EXPECT_EQ((uint32_t)flag, 0x80000000u | 1u << 14 | 1u << 12);
    // Register 16 is the oldest of four depth slots, which the fixture clears. Three pushes leave
    // it 0; the fourth shifts the first 1000 into it.
    EXPECT_EQ(Lumo_GteDataRead(16), 1000); // RTPT's pt2 then pt3 pushed
}

TEST_F(GeomProj, RotAverageNclip3CullsBackFaces)
{
    const SVector a = {0, 0, 0, 0}, b = {10, 0, 0, 0}, c = {0, 10, 0, 0};
    // Distinct starting values show which outputs the rejected call left alone.
    int32_t s[3] = {1, 2, 3}, p = 4, otz = 5, flag = 6;
    // Clockwise on screen (y down): back-facing, nothing written but flag.
    EXPECT_EQ(RotAverageNclip3(&a, &c, &b, &s[0], &s[1], &s[2], &p, &otz, &flag), -100);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[2], 3);
    EXPECT_EQ(p, 4);
    EXPECT_EQ(otz, 5);
    EXPECT_EQ((uint32_t)flag, 1u << 12);
    // Facing: NCLIP 100, OTZ = 341 x 3000 >> 12.
    EXPECT_EQ(RotAverageNclip3(&a, &b, &c, &s[0], &s[1], &s[2], &p, &otz, &flag), 100);
    EXPECT_EQ(s[0], Pack(160, 120));
    EXPECT_EQ(s[1], Pack(170, 120));
    EXPECT_EQ(s[2], Pack(160, 130));
    // 1023000 / 4096 is 249.75 and the shift truncates it, so three equal depths give 249 where
    // four give exactly 250.
    EXPECT_EQ(otz, 249);
    EXPECT_EQ(p, 0);
}

TEST_F(GeomProj, RotAverageNclip4)
{
    const SVector a = {0, 0, 0, 0}, b = {10, 0, 0, 0}, c = {0, 10, 0, 0}, d = {10, 10, 0, 0};
    int32_t s[4] = {}, p, otz = 9, flag;
    // Register 19 is the newest depth slot. Three projections shift the marker down to register
    // 16, and a fourth would push it out.
    Lumo_GteDataWrite(19, 4444);
    // Back-facing first triangle: pt3 never projected.
    EXPECT_EQ(RotAverageNclip4(&a, &c, &b, &d, &s[0], &s[1], &s[2], &s[3], &p, &otz, &flag), -100);
    EXPECT_EQ(Lumo_GteDataRead(16), 4444);
    // Register 14 is the newest screen point. It holds b, the third argument, so d was not
    // projected.
    EXPECT_EQ(Lumo_GteDataRead(14), Pack(170, 120));
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(otz, 9);

    Lumo_GteCtrlWrite(30, 256);
    EXPECT_EQ(RotAverageNclip4(&a, &b, &c, &d, &s[0], &s[1], &s[2], &s[3], &p, &otz, &flag), 100);
    EXPECT_EQ(s[0], Pack(160, 120));
    EXPECT_EQ(s[2], Pack(160, 130));
    EXPECT_EQ(s[3], Pack(170, 130));
    EXPECT_EQ(otz, 250);                 // 256 x 4000 >> 12
    // The cull test and the depth average write MAC0, so MAC1 still holds the x of 10 from
    // projecting d.
    EXPECT_EQ(Lumo_GteDataRead(25), 10); // MAC1 of pt3
}

TEST(GeomVector, OuterProduct0)
{
    // The output keeps the full product while the IR registers clamp: 300 x 300 returns 90000, but
    // IR3 holds 32767. An IR3 clamp sets bit 22 alone, an IR1 clamp also bit 31. Inputs count by
    // their low 16 bits, so 65537 acts as 1.
    const struct {
        const char *name;
        Vector a, b, out;
        int32_t ir3;
        uint32_t flag;
    } cases[] = {
        {"unit", {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, 1, 0},
        {"saturating z", {300, 0, 0, 0}, {0, 300, 0, 0}, {0, 0, 90000, 0}, 32767, 1u << 22},
        {"saturating x",
         {0, 300, 0, 0},
         {0, 0, 300, 0},
         {90000, 0, 0, 0},
         0,
         0x80000000u | 1u << 24},
        {"low 16 bits", {65537, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, 2, 0},
    };
    for (const auto &c : cases) {
        Vector out;
        OuterProduct0(&c.a, &c.b, &out);
        EXPECT_EQ(out.vx, c.out.vx) << c.name;
        EXPECT_EQ(out.vy, c.out.vy) << c.name;
        EXPECT_EQ(out.vz, c.out.vz) << c.name;
        EXPECT_EQ(Lumo_GteDataRead(11), c.ir3) << c.name;
        EXPECT_EQ((uint32_t)Lumo_GteCtrlRead(31), c.flag) << c.name;
    }
}

TEST(GeomVector, VectorNormal)
{
    // In the 3-4-5 case 3 x 3276 >> 2 = 2457 and 4 x 3276 >> 2 = 3276. Both are just under the
    // exact 2457.6 and 3276.8 because the steps truncate.
    const struct {
        const char *name;
        Vector in, out;
    } cases[] = {
        {"unit x", {4096, 0, 0, 0}, {4096, 0, 0, 0}},
        {"zero", {0, 0, 0, 0}, {0, 0, 0, 0}},
        // 70000 is used as 4464: k = 12, g = 3758, (4464 x 3758) >> 12.
        {"wide x", {70000, 0, 0, 0}, {4095, 0, 0, 0}},
        // d = 25: n = 26, k = 36, g = 3276, s = 2.
        {"3-4-5", {3, 4, 0, 0}, {2457, 3276, 0, 0}},
    };
    for (const auto &c : cases) {
        Vector out;
        VectorNormal(&c.in, &out);
        EXPECT_EQ(out.vx, c.out.vx) << c.name;
        EXPECT_EQ(out.vy, c.out.vy) << c.name;
        EXPECT_EQ(out.vz, c.out.vz) << c.name;
    }
}

} // namespace

TEST(GeomLong, ApplyMatrixLVMatchesA64BitProduct)
{
    // Hand values: x kept, y negated, z halved (rounded down).
    const Matrix half = {{{4096, 0, 0}, {0, -4096, 0}, {0, 0, 2048}}, {0, 0, 0}};
    struct Case {
        const char *name;
        Vector in, expected;
    } cases[] = {
        {"large components",
         {1 << 30, -(1 << 30) + 5, 12345, 0},
         {1 << 30, (1 << 30) - 5, 6172, 0}},
        {"negative odd halves down", {-32768, 32767, -12345, 0}, {-32768, -32767, -6173, 0}},
        {"zero", {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        Vector out{};
        EXPECT_EQ(ApplyMatrixLV(&half, &c.in, &out), &half) << c.name;
        EXPECT_EQ(out.vx, c.expected.vx) << c.name;
        EXPECT_EQ(out.vy, c.expected.vy) << c.name;
        EXPECT_EQ(out.vz, c.expected.vz) << c.name;
    }
    // A direction matrix (yaw 512) against the 64-bit product of the whole
    // components, for vectors whose products overflow 32 bits.
    const Matrix yaw = {{{2896, 0, 2896}, {0, 4096, 0}, {-2896, 0, 2896}}, {0, 0, 0}};
    // The values straddle the 16-bit limits and reach 1 << 28, where the products need 64 bits but
    // the shifted sum still fits in 32.
    const int32_t values[] = {0,     1,      -1,      32767,       -32768,
                              32769, -40000, 5 << 16, -(22 << 16), 1 << 28};
    for (int32_t x : values)
        for (int32_t z : values) {
            const Vector in = {x, 7, z, 0};
            Vector out{};
            ApplyMatrixLV(&yaw, &in, &out);
            // The products are summed before the one shift: x = z = 1 gives 5792 >> 12 = 1, while
            // shifting them separately would give 0. Negative sums round down.
            const int64_t rx = (2896LL * x + 2896LL * z) >> 12,
                          rz = (-2896LL * x + 2896LL * z) >> 12;
            EXPECT_EQ(out.vx, rx) << x << ", " << z;
            EXPECT_EQ(out.vy, 7) << x << ", " << z;
            EXPECT_EQ(out.vz, rz) << x << ", " << z;
        }
}
