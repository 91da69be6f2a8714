// Geometry library: trigonometry, square root, tables, matrices, stack and
// register loads.
#include "lumo/gte_internal.h"
#include "lumo/libgte.h"
#include "lumo/libgte_tables.h"
#include "lumo/lumo_gte.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace
{

TEST(GeomTrig, WorkedValues)
{
    // A full turn is 4096 units and 1.0 is 4096, so angles wrap: 4101 reads like 5. ratan2 takes y
    // first and returns -2048 to 2048. The extreme inputs check that size does not disturb the
    // result: two equal values give 512 whether they are 100 or 0x40000000.
    const struct {
        const char *name;
        int got, expected;
    } cases[] = {
        {"rsin(1024)", rsin(1024), 4096},
        {"rcos(1024)", rcos(1024), 0},
        {"rsin(-1024)", rsin(-1024), -4096},
        {"rsin(4101)", rsin(4096 + 5), 31},
        {"rsin(5)", rsin(5), 31},
        {"rcos(-2048)", rcos(-2048), -4096},
        {"rsin(INT_MIN)", rsin(INT32_MIN), 0},
        {"ratan2(0, 0)", ratan2(0, 0), 0},
        {"ratan2(0, 100)", ratan2(0, 100), 0},
        {"ratan2(100, 0)", ratan2(100, 0), 1024},
        {"ratan2(0, -100)", ratan2(0, -100), 2048},
        {"ratan2(-100, -100)", ratan2(-100, -100), -1536},
        {"ratan2(100, 100)", ratan2(100, 100), 512},
        {"ratan2(big)", ratan2(0x40000000, 0x40000000), 512},
        {"ratan2(INT_MIN, 1)", ratan2(INT32_MIN, 1), -1024},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(GeomTrig, SquareRoot0Values)
{
    // The results are approximate for large inputs, as a lookup in the root table gives them.
    // 2147483647 >> 24 = 127 selects entry 127 - 64 = 63, which is 5769, and 5769 << 3 = 46152,
    // while the true root is about 46340. Small squares such as 9 and 100 come out exact.
    const struct {
        long in, out;
    } cases[] = {{0, 0},     {1, 1},       {2, 1},         {4, 2},
                 {4096, 64}, {65536, 256}, {1000000, 999}, {2147483647, 46152},
                 {9, 3},     {100, 10}};
    for (const auto &c : cases)
        EXPECT_EQ(SquareRoot0(c.in), c.out) << c.in;
}

// Messages collected by Capture. The tests share it, so one that reads it must clear it first.
std::vector<std::string> g_log;

void Capture(void *, int, SDL_LogPriority priority, const char *message)
{
    // Stores the numeric priority, a space and the text, so a line never starts with the message
    // itself.
    g_log.push_back(std::to_string((int)priority) + " " + message);
}

bool Logged(const char *text)
{
    // A substring match, so the priority prefix and other text around the message do not matter.
    for (const std::string &line : g_log)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST(GeomTrig, SquareRoot0OfANegativeValueWarns)
{
    // The capture has to be in place before the calls, since the warnings are the result under
    // test. The two inputs get different texts: -5 is reported as negative, -1 as out of bounds.
    SDL_SetLogOutputFunction(Capture, nullptr);
    g_log.clear();
    (void)SquareRoot0(-5);
    (void)SquareRoot0(-1);
    // Detaches Capture so that messages of later tests do not land in g_log.
    SDL_SetLogOutputFunction(nullptr, nullptr);
    EXPECT_TRUE(Logged("SquareRoot0(-5) negative value"));
    EXPECT_TRUE(Logged("SquareRoot0(-1) out of bounds"));
    EXPECT_TRUE(Logged("lumo/src/lumo/libgte_sw_sqrt"));
}

TEST(GeomTables, SineAndCosine)
{
    // Each entry is a sine and cosine pair. A tolerance of 0.5 means rounded to the nearest
    // integer.
    const int16_t(*t)[2] = Gte_SinCosTable();
    for (int i = 0; i < 4096; i++) {
        const double a = 2 * std::numbers::pi * i / 4096;
        EXPECT_LE(std::fabs(t[i][0] - 4096 * std::sin(a)), 0.5) << i;
        EXPECT_LE(std::fabs(t[i][1] - 4096 * std::cos(a)), 0.5) << i;
        // Entry i and its mirror 4096 - i must agree exactly, not just within the tolerance. Index
        // 0 is left out because its mirror would be one past the end.
        if (i > 0) {
            EXPECT_EQ(t[4096 - i][0], -t[i][0]) << i;
            EXPECT_EQ(t[4096 - i][1], t[i][1]) << i;
        }
    }
}

TEST(GeomTables, ArctangentMeetsItsConstraints)
{
    const int16_t *t = Gte_RatanTable();
    // Pinned one by one because plain rounding does not produce them: entry 2 is exactly 1.27 but
    // stored as 2.
    const int16_t first[20] = {0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 7, 7, 8, 9, 9, 10, 10, 11, 12, 12};
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(t[i], first[i]) << i;
    EXPECT_EQ(t[256], 160);
    EXPECT_EQ(t[512], 302);
    EXPECT_EQ(t[768], 420);
    EXPECT_EQ(t[1024], 512);
    for (int i = 0; i <= 1024; i++) {
        // Index i stands for the ratio i / 1024 and half a turn is 2048, so the last entry, ratio
        // 1, is 512, an eighth of a turn.
        const double exact = 2048 / std::numbers::pi * std::atan(i / 1024.0);
        // The bounds are lopsided since entries lean upwards: entry 2 is 0.73 above the exact
        // value. Along with them the table must never decrease.
        EXPECT_GE(t[i] - exact, -0.37) << i;
        EXPECT_LE(t[i] - exact, 0.74) << i;
        if (i > 0) {
            EXPECT_GE(t[i], t[i - 1]) << i;
        }
    }
}

TEST(GeomTables, SquareRootTables)
{
    // Entry i stands for (64 + i) / 64, from 1.0 to just under 4.0. That range is enough because
    // shifting a number by an even count brings it there, and half that count corrects the root.
    EXPECT_EQ(g_gte_sqrt_table[0], 4096);
    EXPECT_EQ(g_gte_sqrt_table[191], 8175);
    EXPECT_EQ(g_gte_rsqrt_table[0], 4096);
    EXPECT_EQ(g_gte_rsqrt_table[191], 2052);
    for (int i = 0; i < 192; i++) {
        // Truncated, not rounded: the last root is 8175.97 and is stored as 8175.
        EXPECT_EQ(g_gte_sqrt_table[i], (int)std::trunc(4096 * std::sqrt((64.0 + i) / 64))) << i;
        EXPECT_EQ(g_gte_rsqrt_table[i], (int)std::trunc(4096 * std::sqrt(64.0 / (64 + i)))) << i;
    }
}

Matrix Filled(int16_t fill, int32_t t)
{
    // Gives every element a known value, so one that a function fails to write, or should not have
    // touched, shows up.
    Matrix m;
    for (auto &row : m.m)
        for (auto &e : row)
            e = fill;
    m.t[0] = m.t[1] = m.t[2] = t;
    return m;
}

void ExpectRotation(const Matrix &m, const int16_t (&want)[9], const char *name)
{
    // The expected values are listed row by row: i / 3 is the row and i % 3 the column. The
    // translation is not compared here.
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(m.m[i / 3][i % 3], want[i]) << name << " element " << i;
}

TEST(GeomMatrix, RotationsOfSimpleAngles)
{
    const int16_t identity[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    const int16_t z90[9] = {0, -4096, 0, 4096, 0, 0, 0, 0, 4096};
    const int16_t y90[9] = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
    const int16_t x90[9] = {4096, 0, 0, 0, 0, -4096, 0, 4096, 0};
    const struct {
        const char *name;
        Matrix *(*fn)(const SVector *, Matrix *);
        SVector angles;
        const int16_t (&want)[9];
    } cases[] = {
        {"RotMatrix 0", RotMatrix, {0, 0, 0, 0}, identity},
        {"RotMatrix z", RotMatrix, {0, 0, 1024, 0}, z90},
        {"RotMatrix y", RotMatrix, {0, 1024, 0, 0}, y90},
        {"RotMatrix x", RotMatrix, {1024, 0, 0, 0}, x90},
        {"RotMatrixYXZ z", RotMatrixYXZ, {0, 0, 1024, 0}, z90},
        {"RotMatrixYXZ x", RotMatrixYXZ, {1024, 0, 0, 0}, x90},
        {"RotMatrixZYX y", RotMatrixZYX, {0, 1024, 0, 0}, y90},
        {"RotMatrixZYX x", RotMatrixZYX, {1024, 0, 0, 0}, x90},
    };
    for (const auto &c : cases) {
        // The filler 7 occurs in none of the expected matrices, so all nine elements must be
        // overwritten, while the translation of 123 must survive.
        Matrix m = Filled(7, 123);
        EXPECT_EQ(c.fn(&c.angles, &m), &m) << c.name;
        ExpectRotation(m, c.want, c.name);
        EXPECT_EQ(m.t[2], 123) << c.name;
    }
}

TEST(GeomMatrix, RotationOrdersDiffer)
{
    // x then y by a quarter turn each: Rx Ry, Ry Rx and Rz Ry Rx by hand.
    const SVector a = {1024, 1024, 0, 0};
    Matrix m;
    RotMatrix(&a, &m); // Rx Ry
    const int16_t xy[9] = {0, 0, 4096, 4096, 0, 0, 0, 4096, 0};
    ExpectRotation(m, xy, "Rx Ry");
    RotMatrixYXZ(&a, &m); // Ry Rx
    const int16_t yx[9] = {0, 4096, 0, 0, 0, -4096, -4096, 0, 0};
    ExpectRotation(m, yx, "Ry Rx");
    RotMatrixZYX(&a, &m); // Ry Rx as well (z = 0)
    ExpectRotation(m, yx, "Rz Ry Rx");
}

TEST(GeomMatrix, RotateInPlaceAboutYAndZ)
{
    Matrix m = Filled(0, 5);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096;
    RotMatrixZ(1024, &m);
    const int16_t z90[9] = {0, -4096, 0, 4096, 0, 0, 0, 0, 4096};
    ExpectRotation(m, z90, "Rz");
    // The new rotation multiplies from the left, onto what the matrix already holds.
    RotMatrixY(1024, &m); // Ry(90) x Rz(90)
    const int16_t yz[9] = {0, 0, 4096, 4096, 0, 0, 0, 4096, 0};
    ExpectRotation(m, yz, "Ry Rz");
    EXPECT_EQ(m.t[0], 5);
}

TEST(GeomMatrix, ScaleTransAndCompose)
{
    Matrix m = Filled(4096, 0);
    const Vector s = {2048, 4096, 8192, 0};
    // The factors apply to columns: with 4096 everywhere, row 1 becomes 2048, 4096, 8192. Scaling
    // by rows would leave it at 4096 throughout.
    ScaleMatrix(&m, &s);
    EXPECT_EQ(m.m[1][0], 2048);
    EXPECT_EQ(m.m[1][1], 4096);
    EXPECT_EQ(m.m[1][2], 8192);
    const Vector v = {1, -2, 3, 0};
    TransMatrix(&m, &v);
    EXPECT_EQ(m.t[1], -2);

    std::memset(&g_gte, 0, sizeof g_gte);
    Matrix a = Filled(0, 10);
    a.m[0][0] = a.m[1][1] = a.m[2][2] = 2048; // half scale
    Matrix b = Filled(0, 0);
    b.m[0][1] = b.m[1][0] = b.m[2][2] = 4096;
    b.t[0] = 40000; // wraps to -25536 on its way through V0
    b.t[1] = 100;
    Matrix out;
    CompMatrix(&a, &b, &out);
    EXPECT_EQ(out.m[0][1], 2048);
    EXPECT_EQ(out.m[1][0], 2048);
    EXPECT_EQ(out.m[0][0], 0);
    // The translation is a's matrix times b's translation, plus a's own: -12768 + 10 = -12758.
    EXPECT_EQ(out.t[0], -25536 / 2 + 10);
    EXPECT_EQ(out.t[1], 50 + 10);
    EXPECT_EQ(out.t[2], 10);
    // Aliasing the output with an input.
    CompMatrix(&a, &b, &b);
    // The second call overwrites b while reading it and must still match the result written to a
    // separate matrix.
    EXPECT_EQ(b.t[0], out.t[0]);
    EXPECT_EQ(b.m[1][0], 2048);
}

TEST(GeomMatrix, CompMatrixSaturatesElements)
{
    std::memset(&g_gte, 0, sizeof g_gte);
    Matrix a = Filled(0, 0), b = Filled(0, 0), out;
    a.m[0][0] = 16384;
    b.m[0][0] = 16384; // 4.0 x 4.0 = 16.0, beyond 16 bits
    CompMatrix(&a, &b, &out);
    // 16384 x 16384 >> 12 = 65536, whose low 16 bits are 0, so clamping and wrapping are easy to
    // tell apart.
    EXPECT_EQ(out.m[0][0], 32767);
}

TEST(GeomStack, PushesTwentyAndRefusesMore)
{
    SDL_SetLogOutputFunction(Capture, nullptr);
    g_log.clear();
    // Every level gets its own translation and rotation word, so the pops below can prove the
    // order. The count of 20 relies on an empty stack at the start.
    for (int i = 0; i < 20; i++) {
        Lumo_GteCtrlWrite(5, i);
        Lumo_GteCtrlWrite(0, i * 3);
        PushMatrix();
    }
    EXPECT_TRUE(g_log.empty());
    Lumo_GteCtrlWrite(5, 99);
    // The refused push must leave the stack alone: the first pop returns 19, not 99.
    PushMatrix();
    EXPECT_TRUE(Logged("Can't push matrix,stack(max 20) is full!"));
    EXPECT_TRUE(Logged("[PushMatrix]"));
    for (int i = 19; i >= 0; i--) {
        PopMatrix();
        EXPECT_EQ(Lumo_GteCtrlRead(5), i);
        EXPECT_EQ(Lumo_GteCtrlRead(0), i * 3);
    }
    g_log.clear();
    Lumo_GteCtrlWrite(5, 77);
    // Popping the empty stack logs an error and leaves the registers as they are.
    PopMatrix();
    EXPECT_EQ(Lumo_GteCtrlRead(5), 77);
    EXPECT_TRUE(Logged("Can't pop matrix,stack is empty!"));
    EXPECT_TRUE(Logged("[PopMatrix]"));
    SDL_SetLogOutputFunction(nullptr, nullptr);
}

TEST(GeomSetup, RegisterLoads)
{
    std::memset(&g_gte, 0, sizeof g_gte);
    SetBackColor(255, 128, 0);
    // Colours are stored times 16: 255 becomes 4080 and 3 becomes 48.
    EXPECT_EQ(Lumo_GteCtrlRead(13), 4080);
    EXPECT_EQ(Lumo_GteCtrlRead(14), 2048);
    EXPECT_EQ(Lumo_GteCtrlRead(15), 0);
    SetFarColor(1, 2, 3);
    EXPECT_EQ(Lumo_GteCtrlRead(23), 48);
    // The offset is kept with 16 fraction bits in a 32-bit word, so 0x18000 loses its top bit and
    // reads back as -32768. SetGeomScreen likewise keeps the low 16 bits.
    SetGeomOffset(0x18000, -5);
    EXPECT_EQ(Lumo_GteCtrlRead(24), -32768 * 65536);
    EXPECT_EQ(Lumo_GteCtrlRead(25), -5 * 65536);
    SetGeomScreen(0x10200);
    EXPECT_EQ(Lumo_GteCtrlRead(26), 0x200);
    Matrix m = Filled(0, 0);
    m.m[0][0] = 1;
    m.m[0][1] = 2;
    m.m[2][2] = -3;
    m.t[0] = 7;
    SetRotMatrix(&m);
    SetLightMatrix(&m);
    SetColorMatrix(&m);
    SetTransMatrix(&m);
    // Two elements share a word, the first in the low half. The ninth stands alone and reads back
    // sign-extended, as -3.
    EXPECT_EQ(Lumo_GteCtrlRead(0), 2 << 16 | 1);
    EXPECT_EQ(Lumo_GteCtrlRead(12), -3);
    EXPECT_EQ(Lumo_GteCtrlRead(20), -3);
    EXPECT_EQ(Lumo_GteCtrlRead(5), 7);

    // A marker in the z translation: InitGeom resets the screen offset set above but must leave
    // the translation alone.
    Lumo_GteCtrlWrite(7, 55);
    InitGeom();
    EXPECT_EQ(Lumo_GteCtrlRead(29), 341);
    EXPECT_EQ(Lumo_GteCtrlRead(30), 256);
    EXPECT_EQ(Lumo_GteCtrlRead(26), 1000);
    EXPECT_EQ(Lumo_GteCtrlRead(27), -4194);
    EXPECT_EQ(Lumo_GteCtrlRead(28), 0x140);
    EXPECT_EQ(Lumo_GteCtrlRead(24), 0);
    EXPECT_EQ(Lumo_GteCtrlRead(7), 55);
}

} // namespace
