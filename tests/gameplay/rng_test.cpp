// The random byte generator against the independent reference in tools/.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/gameplay/game_timers.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/rng.h"

namespace
{

// Two hex digits make one byte; an odd digit at the end is ignored.
std::vector<uint8_t> FromHex(const std::string &hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The reference's seeded table and the `draws` bytes that follow it.
struct Reference {
    std::vector<uint8_t> table, draws;
};

// The script prints two lines of hex, first the table and then the draws. If it fails, the strings
// stay short or empty and the caller's size checks stop the test.
Reference RunReference(unsigned seconds, int draws)
{
    const std::string cmd = "python3 " VQ_SOURCE_DIR "/tools/drivers/rng_reference.py " +
                            std::to_string(seconds) + " " + std::to_string(draws);
    FILE *p = popen(cmd.c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::string lines[2];
    char buf[4096];
    int line = 0;
    // fgets returns at most 4095 characters at a time, so a longer line arrives in pieces that are
    // joined until the newline is seen.
    while (p && line < 2 && fgets(buf, sizeof buf, p)) {
        lines[line] += buf;
        if (lines[line].back() == '\n') {
            lines[line].pop_back();
            ++line;
        }
    }
    if (p) {
        // pclose gives the script's exit status. EXPECT is used because ASSERT cannot return from
        // a function that has a result.
        EXPECT_EQ(pclose(p), 0);
    }
    return {FromHex(lines[0]), FromHex(lines[1])};
}

// The seed is taken from timer 0 in whole seconds, at 60 ticks each, so the timer must be set
// before the call that seeds.
void SeedAtTicks(int32_t ticks)
{
    g_GameTimers.timer[0].current = ticks;
    Inv_SetDefaultItemId();
}

TEST(Rng, SeededTablesAndDrawsMatchTheReference)
{
    struct Case {
        const char *name;
        unsigned seconds;
    } cases[] = {{"seed 0", 0}, {"seed 1234", 1234}};
    constexpr int kDraws = 1200; // crosses two refills
    for (const Case &c : cases) {
        const Reference ref = RunReference(c.seconds, kDraws);
        ASSERT_EQ(ref.table.size(), size_t(RNG_TABLE_BYTES)) << c.name;
        ASSERT_EQ(ref.draws.size(), size_t(kDraws)) << c.name;
        SeedAtTicks(int32_t(c.seconds * 60));
        // 520 is the last index, so the first draw after seeding already refills the table.
        EXPECT_EQ(g_ItemDropRngIndex, 520) << c.name;
        // The table is compared before any draw, since a refill rewrites it in place.
        EXPECT_EQ(std::vector<uint8_t>(g_ItemDropRngTable, g_ItemDropRngTable + RNG_TABLE_BYTES),
                  ref.table)
            << c.name;
        for (int i = 0; i < kDraws; ++i)
            ASSERT_EQ(RandomByte(), ref.draws[size_t(i)]) << c.name << " draw " << i;
    }
}

TEST(Rng, IndexAtTheEndRefillsAndReturnsTheFirstByte)
{
    // A table of one set byte at 489: the refill XORs it into t[0].
    for (uint8_t &b : g_ItemDropRngTable)
        b = 0;
    g_ItemDropRngTable[489] = 0x5A;
    g_ItemDropRngTable[0] = 0x0F;
    g_ItemDropRngIndex = 520;
    // 0x0F ^ 0x5A = 0x55. Entry 32 was 0 and takes the new entry 0, so the refill must run upwards
    // in place.
    EXPECT_EQ(RandomByte(), 0x55);
    EXPECT_EQ(g_ItemDropRngIndex, 0);
    EXPECT_EQ(g_ItemDropRngTable[32], 0x55) << "t[32] ^= the new t[0]";
    EXPECT_EQ(RandomByte(), g_ItemDropRngTable[1]);
    EXPECT_EQ(g_ItemDropRngIndex, 1);
}

TEST(Rng, SeedsOfTheSameSecondDrawTheSameBytes)
{
    SeedAtTicks(1234 * 60);
    std::vector<int> first;
    for (int i = 0; i < 600; ++i)
        first.push_back(RandomByte());
    // 74099 / 60 is still 1234, so the 59 extra ticks do not change the seed.
    SeedAtTicks(1234 * 60 + 59);
    // Inv_ScrambleGrid() must give the same bytes as RandomByte() from the same seed.
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(Inv_ScrambleGrid(), first[size_t(i)]) << i;
    SeedAtTicks(1235 * 60);
    // Single bytes may match by chance, so the test only rules out that all 600 do.
    int same = 0;
    for (int i = 0; i < 600; ++i)
        same += RandomByte() == first[size_t(i)];
    EXPECT_LT(same, 600) << "the next second gives another sequence";
}

} // namespace
