// Guard for the exact results of every GTE command: long random runs over
// all opcodes and option bits, with operands of every magnitude, hashing the
// whole register file (flags included) after each command. The expected
// hashes were recorded from the command code before its speed work, so any
// change in a result or a flag bit is caught here.
#include "lumo/gte_internal.h"
#include "lumo/lumo_gte.h"

#include "xorshift.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

uint32_t s_rng;
uint32_t Next()
{
    return vqtest::XorShift32(s_rng);
}

// A value of a random width, so small, medium and saturating operands all
// occur (sign-extended from the chosen width).
int32_t Operand()
{
    const int bits = 1 + static_cast<int>(Next() % 32);
    const uint32_t raw = Next();
    if (bits == 32) return static_cast<int32_t>(raw);
    const uint32_t m = (1u << bits) - 1;
    const uint32_t v = raw & m;
    return (v & (1u << (bits - 1))) ? static_cast<int32_t>(v | ~m) : static_cast<int32_t>(v);
}

uint64_t Fnv1a(uint64_t h, uint32_t word)
{
    for (int i = 0; i < 4; i++) {
        h ^= (word >> (8 * i)) & 0xFF;
        h *= 0x100000001B3ull;
    }
    return h;
}

uint64_t HashRegisters(uint64_t h)
{
    for (int r = 0; r < 32; r++)
        h = Fnv1a(h, static_cast<uint32_t>(Lumo_GteDataRead(r)));
    for (int r = 0; r < 32; r++)
        h = Fnv1a(h, static_cast<uint32_t>(Lumo_GteCtrlRead(r)));
    return h;
}

void RandomRegisters()
{
    for (int r = 0; r < 32; r++)
        Lumo_GteCtrlWrite(r, Operand());
    for (int r = 0; r < 31; r++)
        Lumo_GteDataWrite(r, Operand());
}

// `opcodes` commands, registers refilled every `refill` commands; each
// command word carries random sf, lm and MVMVA fields.
uint64_t RunCommands(uint32_t seed, const uint8_t *opcodes, int count, int commands, int refill)
{
    std::memset(&g_gte, 0, sizeof g_gte);
    s_rng = seed;
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 0; i < commands; i++) {
        if (i % refill == 0) RandomRegisters();
        const uint32_t fields = Next() & 0x01FFFFC0u;
        Lumo_GteCommand(fields | opcodes[Next() % count]);
        h = HashRegisters(h);
    }
    return h;
}

TEST(GteGolden, EveryCommandOverRandomOperands)
{
    uint8_t all[64];
    for (int i = 0; i < 64; i++)
        all[i] = static_cast<uint8_t>(i);
    const uint8_t projection[] = {0x01, 0x06, 0x2D, 0x2E, 0x30};
    struct Case {
        const char *name;
        uint32_t seed;
        const uint8_t *opcodes;
        int count, commands, refill;
        uint64_t expected;
    };
    const Case cases[] = {
        {"all opcodes, fresh operands each time", 0x12345678u, all, 64, 20000, 1,
         0xA6A6058E30E574CEull},
        {"all opcodes, results feeding later commands", 0x9E3779B9u, all, 64, 20000, 16,
         0xC77CA5A6F11B3641ull},
        {"projection, clip and depth chains", 0x0BADF00Du, projection, 5, 20000, 8,
         0x5CAAAC61EB057A7Aull},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunCommands(c.seed, c.opcodes, c.count, c.commands, c.refill), c.expected)
            << c.name;
}

// RTPT over a realistic camera: the division sees every depth from behind
// the screen to far away, with H around the usual projection distances.
TEST(GteGolden, ProjectionOverEveryDepth)
{
    std::memset(&g_gte, 0, sizeof g_gte);
    s_rng = 0xC0FFEE11u;
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 0; i < 30000; i++) {
        const int16_t angle = static_cast<int16_t>(Next() & 0xFFF);
        Lumo_GteCtrlWrite(0, static_cast<int32_t>(4096 - (angle & 0xFF)) | (angle << 16));
        Lumo_GteCtrlWrite(1, static_cast<int32_t>(Next() & 0x0FFF0FFF));
        Lumo_GteCtrlWrite(2, static_cast<int32_t>(Next() & 0x0FFF0FFF));
        Lumo_GteCtrlWrite(3, static_cast<int32_t>(Next() & 0x0FFF0FFF));
        Lumo_GteCtrlWrite(4, 4096);
        Lumo_GteCtrlWrite(5, static_cast<int32_t>(Next() % 4001) - 2000);
        Lumo_GteCtrlWrite(6, static_cast<int32_t>(Next() % 4001) - 2000);
        Lumo_GteCtrlWrite(7, static_cast<int32_t>(Next() % 70000) - 1000);
        Lumo_GteCtrlWrite(24, 160 << 16);
        Lumo_GteCtrlWrite(25, 120 << 16);
        Lumo_GteCtrlWrite(26, static_cast<int32_t>(Next() % 1200));
        Lumo_GteCtrlWrite(27, -0x1000 + static_cast<int32_t>(Next() % 0x2000));
        Lumo_GteCtrlWrite(28, static_cast<int32_t>(Next() % 0x2000000));
        Lumo_GteCtrlWrite(29, 0x155);
        for (int v = 0; v < 3; v++) {
            Lumo_GteDataWrite(2 * v, static_cast<int32_t>(Next() & 0x0FFF0FFF) - 0x08000800);
            Lumo_GteDataWrite(2 * v + 1, static_cast<int32_t>(Next() % 4096) - 2048);
        }
        Lumo_GteCommand(0x280030);
        Lumo_GteCommand(0x1400006);
        Lumo_GteCommand(0x158002D);
        h = HashRegisters(h);
    }
    EXPECT_EQ(h, 0x6665ACD4FEBBC348ull);
}

} // namespace
