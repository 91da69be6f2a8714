// The layout of the four countdown and stopwatch timers: the gameplay keeps
// and ticks them (game_timers.h); the scripts' timer opcodes and the
// diagnostics reach them through the bound table.
#pragma once

#include <cstdint>

enum : uint32_t { TIMER_RUNNING = 0x1, TIMER_COUNT_DOWN = 0x2, TIMER_HELD = 0x4 };
enum { GAME_TIMERS = 4 };

/// One timer: flags, current ticks at 60 Hz, limit.
struct GameTimer {
    uint32_t flags;  // 0 TIMER_* bits
    int32_t current; // 4
    int32_t limit;   // 8
};
static_assert(sizeof(GameTimer) == 12);

/// The four timers as one block (timer 3 is the scripts' countdown).
struct GameTimers {
    GameTimer timer[GAME_TIMERS];
};
