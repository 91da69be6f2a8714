// Primitive records, texture-page and CLUT words, merged packets and the
// environment packets, checked against hand-computed words.
#include "lumo/libgpu.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(GpuRecords, PageClutAndCodeBits)
{
    // 2 << 7, 1 << 5, 0x10 for y 256 and 640 / 64 = 10 add up to 0x13A.
    EXPECT_EQ(GetTPage(2, 1, 640, 256), 0x013A);
    EXPECT_EQ(GetTPage(0, 0, 0, 512), 0x0800); // bit 9 of y lands at bit 11
    // y starts at bit 6 and x counts in steps of 16: 481 << 6 is 0x7840, and 640 / 16 is 40.
    EXPECT_EQ(GetClut(0, 481), 0x7840);
    EXPECT_EQ(GetClut(640, 256), (256 << 6) | 40);

    PolyF3 p;
    std::memset(&p, 0xAB, sizeof p);
    SetPolyF3(&p);
    EXPECT_EQ(p.tag.length, 4u);
    EXPECT_EQ(p.code, 0x20);
    EXPECT_EQ(p.r0, 0xAB); // the initialiser leaves colours alone
    // 5 counts as plain "on" and sets only 0x02; SetShadeTex owns 0x01, so neither call disturbs
    // the other's bit.
    SetSemiTrans(&p, 5);
    EXPECT_EQ(p.code, 0x22);
    SetShadeTex(&p, 1);
    EXPECT_EQ(p.code, 0x23);
    SetShadeTex(&p, 0);
    EXPECT_EQ(p.code, 0x22);
    SetSemiTrans(&p, 0);
    EXPECT_EQ(p.code, 0x20);

    DrawTPage page;
    SetDrawTPage(&page, 1, 1, 0xFFFF);
    EXPECT_EQ(page.tag.length, 1u);
    // Of 0xFFFF only the bits in 0x9FF survive. The two flags add 0x400 and 0x200, so stray page
    // bits cannot switch them on.
    EXPECT_EQ(page.code[0], 0xE1000000u | 0x9FF | 0x400 | 0x200);
}

TEST(GpuRecords, InitialisersWriteLengthAndCode)
{
    struct Case {
        const char *name;
        void (*set)(void *);
        uint64_t length;
        uint8_t code;
    } cases[] = {
        {"PolyG3", [](void *p) { SetPolyG3(static_cast<PolyG3 *>(p)); }, 6, 0x30},
        {"PolyFT4", [](void *p) { SetPolyFT4(static_cast<PolyFT4 *>(p)); }, 9, 0x2C},
        {"PolyG4", [](void *p) { SetPolyG4(static_cast<PolyG4 *>(p)); }, 8, 0x38},
        {"PolyGT4", [](void *p) { SetPolyGT4(static_cast<PolyGT4 *>(p)); }, 12, 0x3C},
        {"Sprt", [](void *p) { SetSprt(static_cast<Sprt *>(p)); }, 4, 0x64},
        {"Tile", [](void *p) { SetTile(static_cast<Tile *>(p)); }, 3, 0x60},
        {"Tile1", [](void *p) { SetTile1(static_cast<Tile1 *>(p)); }, 2, 0x68},
        {"LineF2", [](void *p) { SetLineF2(static_cast<LineF2 *>(p)); }, 3, 0x40},
    };
    for (const Case &c : cases) {
        // 64 bytes just fit the longest record, PolyGT4: a 16-byte tag and 12 words of 4 bytes.
        alignas(8) uint8_t buffer[64] = {};
        c.set(buffer);
        uint64_t length;
        std::memcpy(&length, buffer + 8, 8);
        EXPECT_EQ(length, c.length) << c.name;
        // Byte 19 is the top byte of the first little-endian word after the tag.
        EXPECT_EQ(buffer[19], c.code) << c.name;
    }
}

TEST(GpuRecords, MargePrimJoinsAdjacentPrimitives)
{
    alignas(8) PolyF3 pair[2];
    std::memset(pair, 0x11, sizeof pair);
    SetPolyF3(&pair[0]);
    SetPolyF3(&pair[1]);
    ASSERT_EQ(MargePrim(&pair[0], &pair[1]), 0);
    // The first primitive's 4 words, the second's 16-byte tag as 4 more, and its own 4. That tag
    // now lies inside the payload, so it is overwritten with three zero words and the marker.
    EXPECT_EQ(pair[0].tag.length, 12u);
    uint32_t words[12];
    std::memcpy(words, reinterpret_cast<uint8_t *>(&pair[0]) + 16, sizeof words);
    EXPECT_EQ(words[4], 0u);
    EXPECT_EQ(words[5], 0u);
    EXPECT_EQ(words[6], 0u);
    EXPECT_EQ(words[7], Lumo32BitPacketMarker);
    EXPECT_EQ(words[8] >> 24, 0x20u); // the second primitive follows unchanged

    // Joined, these two would need 304 words, from word 4 to word 308, which is refused as too
    // long. The swapped pair fails too, as the second must lie after the first in memory.
    alignas(8) static uint32_t far[16 + 300 * 1];
    std::memset(far, 0, sizeof far);
    auto *first = reinterpret_cast<PolyF3 *>(far);
    auto *second = reinterpret_cast<PolyF3 *>(far + 300);
    SetPolyF3(first);
    SetPolyF3(second);
    EXPECT_EQ(MargePrim(first, second), -1);
    EXPECT_EQ(MargePrim(second, first), -1);
    EXPECT_EQ(MargePrim(nullptr, second), -1);
}

TEST(GpuRecords, DrawEnvironmentPacket)
{
    DrawEnv env;
    SetDefDrawEnv(&env, 0, 0, 320, 240);
    EXPECT_EQ(env.dfe, 1);
    env.dfe = 0;
    DrawEnvPacket packet;
    SetDrawEnv2(&packet, &env);
    // The clip end is 319 | 239 << 10 = 0x3BD3F. In 0x20A, 10 is the page at 640 / 64, and 0x400
    // is absent because dfe was set to 0.
    const uint64_t want[6] = {0xE3000000, 0xE403BD3F, 0xE5000000,
                              0xE100020A, 0xE2000000, 0xE6000000};
    EXPECT_EQ(packet.tag.length, 6u);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(packet.code[i], want[i]) << "word " << i;

    DrawEnv tall;
    SetDefDrawEnv(&tall, 0, 0, 640, 480);
    EXPECT_EQ(tall.dfe, 0);

    // The clip corners are clamped to VRAM, 0,0 and 1023,511. The background fill adds three
    // words, 6 + 3 = 9; its size is clamped as well, but its position is not: -5 stays as 0xFFFB
    // in each half.
    env.clip = {-5, -5, 2000, 900};
    env.isbg = 1;
    env.r0 = 1, env.g0 = 2, env.b0 = 3;
    SetDrawEnv2(&packet, &env);
    EXPECT_EQ(packet.code[0], 0xE3000000u);
    EXPECT_EQ(packet.code[1], 0xE4000000u | 1023 | 511 << 10);
    EXPECT_EQ(packet.tag.length, 9u);
    EXPECT_EQ(packet.code[6], 0x02030201u);
    EXPECT_EQ(packet.code[7], 0xFFFBFFFBu);
    EXPECT_EQ(packet.code[8], 1023u | 511u << 16);

    TexWindow window;
    // A null rectangle gives two zero words, not an E2 command.
    SetTexWindow(&window, nullptr);
    EXPECT_EQ(window.code[0], 0u);
    EXPECT_EQ(window.code[1], 0u);
    const Rect r = {16, 8, 32, 64};
    SetTexWindow(&window, &r);
    // mask (-32 >> 3) & 31 = 28, (-64 >> 3) & 31 = 24, offsets 2 and 1
    EXPECT_EQ(window.code[0], 0xE2000000u | 28 | 24 << 5 | 2 << 10 | 1 << 15);
}

} // namespace
