// The gun power text: the debug row before and after measurements, the
// turn clock measured in battle (and measurements that are discarded), the
// damage per second of a gun record, and the help text it is appended to.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "mods/builtin/rebalance/rebalance.h"
#include "support/battle_game.h"

namespace
{

const char kClockRow[] = "VI Zevovudadiri/Debug/DPS turn clock";

uint32_t s_now;
int Now(void)
{
    return int(s_now);
}

class GunPower : public BattleGame
{
  protected:
    void SetUp() override
    {
        BattleGame::SetUp();
        g_vq_dps_clock = Now;
        s_now = 1000;
        g_vq_turn_clock = 3000;
        g_vq_turn_measured = 0;
    }
    void TearDown() override
    {
        g_vq_turn_clock = 3000;
        g_vq_turn_measured = 0;
        in_battle(false);
        frame();
        g_vq_dps_clock = saved_clock_;
        BattleGame::TearDown();
    }
    // One frame later by `blanks` vertical blanks with the gauge at atb.
    void step(uint32_t blanks, uint16_t atb)
    {
        s_now += blanks;
        ezu().gauge = atb;
        frame();
    }
    // A turn from an empty gauge to a full one in `frames` frames of 2 blanks.
    void turn(int frames, std::function<void(int)> each = nullptr)
    {
        step(2, 0);
        for (int f = 1; f <= frames; f++) {
            if (each) each(f);
            step(2, uint16_t(f == frames ? 9000 : 9000 * f / frames));
        }
    }

  private:
    int (*saved_clock_)(void) = g_vq_dps_clock;
};

TEST_F(GunPower, TheClockStartsAtFifteenSecondsUntilMeasured)
{
    EXPECT_EQ(row_text(kClockRow), "15.0 s (not measured yet)");
    g_vq_turn_measured = 1;
    g_vq_turn_clock = 2468;
    EXPECT_EQ(row_text(kClockRow), "12.3 s");
}

TEST_F(GunPower, ABattleTurnIsMeasuredAndOddTurnsAreDiscarded)
{
    ezu().gauge_speed = 30;
    ezu().gauge = 5000;
    begin_battle();
    // 100 frames of 2 blanks at rate 30: 200 x 30 x 100 / 599 = 1001.
    turn(100);
    EXPECT_EQ(g_vq_turn_measured, 1u);
    EXPECT_EQ(g_vq_turn_clock, 1001u);
    EXPECT_EQ(row_text(kClockRow), "5.0 s");

    struct Case {
        const char *name;
        std::function<void(int)> each;
    };
    const Case discarded[] = {
        {"hasted", [](int f) { ezu().status = f == 50 ? 0x100 : 0; }},
        {"slowed", [](int f) { ezu().status = f == 50 ? 0x40 : 0; }},
        {"the rate changed", [](int f) { ezu().gauge_speed = f == 50 ? 31 : 30; }},
    };
    for (const Case &c : discarded) {
        turn(100, c.each);
        ezu().status = 0;
        ezu().gauge_speed = 30;
        EXPECT_EQ(g_vq_turn_measured, 1u) << c.name;
        EXPECT_EQ(g_vq_turn_clock, 1001u) << c.name;
    }
    // A gauge that stands still for 7 blanks.
    step(2, 0);
    step(2, 4000);
    step(7, 4000);
    step(2, 9000);
    EXPECT_EQ(g_vq_turn_measured, 1u) << "a stalled gauge";

    // A second measurement of 600 frames: (6010 + 3 x 1001) / 4.
    turn(600);
    EXPECT_EQ(g_vq_turn_measured, 2u);
    EXPECT_EQ(g_vq_turn_clock, (1200u * 30 * 100 / 599 + 3 * 1001) / 4);
}

TEST_F(GunPower, ATurnOutsideTwoAndAHalfToAHundredSecondsIsNeverTaken)
{
    ezu().gauge_speed = 1;
    begin_battle();
    turn(100); // 200 x 1 x 100 / 599 = 33
    EXPECT_EQ(g_vq_turn_measured, 0u);
}

TEST_F(GunPower, DamagePerSecondOfAGunRecord)
{
    struct Case {
        const char *name;
        int item, kind, attack, magazine;
        std::vector<uint8_t> fx;
        uint32_t expected; // tenths
    };
    // Attack stat 50 (b = 10), speed 25 (m = 100), turn clock 3000. The
    // items have no base record, so every rate-of-fire effect is installed.
    const Case cases[] = {
        // t = 60; B = 12 x 10 x 60 / 13 = 553; A = 553 x 100 / 3000 = 18
        {"one shot, magazine 12", 200, 1, 50, 12, {}, 18},
        // t = 36; B = 12 x 10 x 36 / 7 = 617; A = 20
        {"two shots", 200, 1, 50, 12, {1}, 20},
        // 2 commands: B = 2 x 1 x 60 x 10 = 1200; A = 40 (the Club needs no rounds)
        {"Club, two commands", 200, 8, 50, 0, {19}, 40},
        // steal halves the attack: t = (25 + 10) = 35; B = 12 x 10 x 35 / 13 = 323; A = 10
        {"steal, half attack", 200, 1, 50, 12, {16}, 10},
        // installed RoF 7 with the volley at 200 %: t = 200 x 60 / 700 = 17;
        // B = 14 x 10 x 17 / 3 = 793; A = 26
        {"installed rate of fire 7", 200, 1, 50, 14, {4}, 26},
        // only Ezu's part: t = 10; B = 12 x 10 x 10 / 13 = 92; A = 3
        {"no attack of its own", 200, 1, 0, 12, {}, 3},
    };
    ezu().offense = 50;
    ezu().gauge_base_speed = 25;
    for (const Case &c : cases) {
        uint8_t rec[32] = {};
        rec[4] = uint8_t(c.item);
        rec[6] = uint8_t(c.kind);
        rec[7] = uint8_t(c.attack);
        rec[9] = uint8_t(c.magazine);
        rec[20] = uint8_t(c.fx.size());
        for (size_t i = 0; i < c.fx.size(); i++)
            rec[21 + i] = c.fx[i];
        EXPECT_EQ(vq_dps_x10(rec, 3000), c.expected) << c.name;
    }
}

TEST(GunPowerText, TheNumberIsAppendedAfterAtMostFiftyTwoLetters)
{
    struct Case {
        const char *name;
        size_t letters;
        uint32_t a;
        std::vector<uint8_t> tail; // after the text's letters
    };
    const std::vector<uint8_t> dps = {15, 15, 19, 31, 34, 15};
    auto with = [&](std::vector<uint8_t> digits) {
        std::vector<uint8_t> t = dps;
        t.insert(t.end(), digits.begin(), digits.end());
        t.push_back(0xFF);
        return t;
    };
    const Case cases[] = {
        {"short text, 1.8", 5, 18, with({1, 47, 8})},
        {"short text, 0.0", 5, 0, with({0, 47, 0})},
        {"over 99 tenths rounds to a whole number", 5, 125, with({1, 3})},
        {"a long text is cut at 52 letters", 60, 18, with({1, 47, 8})},
        {"digits stop at index 62", 52, 1234567, with({1, 2, 3, 4, 5})},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> text(c.letters, 20);
        text.push_back(0xFF);
        const uint8_t *out = vq_dps_text(text.data(), c.a);
        const size_t kept = c.letters < 52 ? c.letters : 52;
        for (size_t i = 0; i < kept; i++)
            ASSERT_EQ(out[i], 20) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(out + kept, out + kept + c.tail.size()), c.tail) << c.name;
    }
}

} // namespace
