// The game timers: reset values, and the per-vblank tick with the pause,
// between-scenes and movie conditions that hold it.
#include "game/gameplay/game_time.h"
#include "game/gameplay/game_timers.h"
#include "game/runtime/game_state.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

// The fixture puts the global timers and state into one known condition: four zeroed, stopped
// timers, no state bits and no movie. These globals outlive a test, so TearDown runs the same
// reset and a paused or half-counted state can't reach the next test.
class GameTime : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_GameTimers = GameTimers{};
        g_GameStateBlock = 0;
        g_GameState.video_state = 0;
        g_GameState.movie_frame = 0;
        g_GameState.video_depth_flip = 0;
    }
    void TearDown() override { SetUp(); }
};

TEST_F(GameTime, TickMovesEachTimerByItsFlags)
{
    struct Case {
        const char *name;
        uint32_t flags;
        int32_t before, after;
    };
    // The last two rows pin the ends of the range: INT_MAX plus one must read INT_MIN, and INT_MIN
    // less one must read INT_MAX. Plain signed arithmetic is undefined there, so the tick has to
    // count in a way that wraps.
    const Case cases[] = {
        {"running up", TIMER_RUNNING, 10, 11},
        {"running down", TIMER_RUNNING | TIMER_COUNT_DOWN, 10, 9},
        {"countdown goes below 0", TIMER_RUNNING | TIMER_COUNT_DOWN, 0, -1},
        {"timer 0's limit is not enforced", TIMER_RUNNING, 21600000, 21600001},
        {"held", TIMER_RUNNING | TIMER_HELD, 10, 10},
        {"held countdown", TIMER_RUNNING | TIMER_COUNT_DOWN | TIMER_HELD, 10, 10},
        {"stopped", 0, 10, 10},
        {"stopped countdown", TIMER_COUNT_DOWN, 10, 10},
        {"held alone", TIMER_HELD, 10, 10},
        {"up wraps as a 32-bit word", TIMER_RUNNING, INT_MAX, INT_MIN},
        {"down wraps as a 32-bit word", TIMER_RUNNING | TIMER_COUNT_DOWN, INT_MIN, INT_MAX},
    };
    for (const Case &c : cases) {
        // Every timer gets the same flags and value, so a rule that applied to one index alone
        // would fail for that index. The limit of 7 lies below most starting values, which shows
        // that the tick neither stops at it nor changes it.
        for (GameTimer &t : g_GameTimers.timer)
            t = {c.flags, c.before, 7};
        Scene_TickTimers();
        for (int i = 0; i < GAME_TIMERS; ++i) {
            EXPECT_EQ(g_GameTimers.timer[i].current, c.after) << c.name << ", timer " << i;
            EXPECT_EQ(g_GameTimers.timer[i].flags, c.flags) << c.name << ", timer " << i;
            EXPECT_EQ(g_GameTimers.timer[i].limit, 7) << c.name << ", timer " << i;
        }
    }
}

TEST_F(GameTime, NoTickWhilePausedBetweenScenesOrInAMovie)
{
    struct Case {
        const char *name;
        uint32_t state_block;
        uint8_t video_state;
        int16_t movie_frame;
        uint8_t depth_flip;
        int32_t after;
    };
    // The movie rows show that a playing movie is not enough to hold the timers: with video_state
    // 2, frame 5 holds them, while frame 0 lets them tick. The depth switch makes no difference
    // once a frame is showing.
    const Case cases[] = {
        {"running game", 0, 0, 0, 0, 101},
        {"paused", STATE_PAUSED, 0, 0, 0, 100},
        {"between scenes", STATE_BETWEEN_SCENES, 0, 0, 0, 100},
        {"battle and menu bits do not hold it", STATE_BATTLE | STATE_FIELD_MENU, 0, 0, 0, 101},
        {"movie showing a frame", 0, 2, 5, 0, 100},
        {"movie with the depth switch", 0, 2, 5, 1, 100},
        {"movie not yet showing a frame", 0, 2, 0, 0, 101},
    };
    for (const Case &c : cases) {
        // The timers and state carry over between rows, so each row starts from a fresh reset
        // before it sets its own conditions.
        SetUp();
        g_GameStateBlock = c.state_block;
        g_GameState.video_state = c.video_state;
        g_GameState.movie_frame = c.movie_frame;
        g_GameState.video_depth_flip = c.depth_flip;
        g_GameTimers.timer[0] = {TIMER_RUNNING, 100, GAME_TIMER_0_LIMIT};
        g_GameTimers.timer[3] = {TIMER_RUNNING | TIMER_COUNT_DOWN, 100, 0};
        Scene_TickTimers();
        EXPECT_EQ(g_GameTimers.timer[0].current, c.after) << c.name;
        // Timer 3 counts down from 100 while timer 0 counts up from 100, so their sum stays 200. A
        // tick gives 101 and 99, and a held pair stays at 100 and 100, so one expected value
        // serves both.
        EXPECT_EQ(g_GameTimers.timer[3].current, 200 - c.after) << c.name;
    }
}

TEST_F(GameTime, PausedTimersContinueWhereTheyStopped)
{
    GameTime_InitCounters();
    const struct Stretch {
        uint32_t state_block;
        int vblanks;
    } stretches[] = {{0, 30}, {STATE_PAUSED, 40}, {0, 12}, {STATE_PAUSED, 3}, {0, 1}};
    // Only the stretches without the pause bit count: 30 + 12 + 1 = 43. The 40 and 3 paused
    // vblanks must neither be added nor caught up afterwards.
    for (const Stretch &s : stretches) {
        g_GameStateBlock = s.state_block;
        for (int i = 0; i < s.vblanks; ++i)
            Scene_TickTimers();
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g_GameTimers.timer[i].current, 43) << "timer " << i;
    // The start-up reset leaves timer 3 alone, so it keeps the zero flags from SetUp and never
    // runs.
    EXPECT_EQ(g_GameTimers.timer[3].current, 0) << "timer 3 is not started";
}

TEST_F(GameTime, ResetsSetFlagsTicksAndLimitsOfTheirTimersOnly)
{
    // Each field differs from what a reset writes, so the comparison catches both a field that a
    // reset forgets and a neighbouring timer that it should not touch.
    const GameTimer old = {TIMER_COUNT_DOWN | TIMER_HELD, -9, 55};
    const GameTimer zero = {TIMER_RUNNING, 0, 0};
    const GameTimer zero0 = {TIMER_RUNNING, 0, 21600000};
    struct Case {
        const char *name;
        void (*reset)(void);
        GameTimer expected[GAME_TIMERS];
    };
    const Case cases[] = {
        {"all at start-up", GameTime_InitCounters, {zero0, zero, zero, old}},
        {"timer 0", GameTime_InitCounter0, {zero0, old, old, old}},
        {"timer 1", GameTime_InitCounter1, {old, zero, old, old}},
        {"timer 2", GameTime_InitCounter2, {old, old, zero, old}},
    };
    for (const Case &c : cases) {
        for (GameTimer &t : g_GameTimers.timer)
            t = old;
        c.reset();
        for (int i = 0; i < GAME_TIMERS; ++i) {
            const GameTimer &t = g_GameTimers.timer[i];
            EXPECT_EQ(t.flags, c.expected[i].flags) << c.name << ", timer " << i;
            EXPECT_EQ(t.current, c.expected[i].current) << c.name << ", timer " << i;
            EXPECT_EQ(t.limit, c.expected[i].limit) << c.name << ", timer " << i;
        }
    }
}

} // namespace
