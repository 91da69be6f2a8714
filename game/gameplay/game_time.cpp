// The four game timers: reset at start-up and for a new game, ticked once
// per vertical blank while the game itself runs.
#include "game/gameplay/game_time.h"

#include "game/gameplay/game_timers.h"
#include "game/runtime/boot.h"
#include "game/runtime/game_state.h"

namespace
{

void ResetTimer(int n)
{
    GameTimer &t = g_GameTimers.timer[n];
    t.flags = TIMER_RUNNING;
    t.current = 0;
    // The limit is reported, never enforced: timer 0 runs on past it.
    t.limit = n == 0 ? GAME_TIMER_0_LIMIT : 0;
}

} // namespace

void GameTime_InitCounter0(void)
{
    ResetTimer(0);
}

void GameTime_InitCounter1(void)
{
    ResetTimer(1);
}

void GameTime_InitCounter2(void)
{
    ResetTimer(2);
}

void GameTime_InitCounters(void)
{
    GameTime_InitCounter0();
    GameTime_InitCounter2();
    GameTime_InitCounter1();
}

void Scene_TickTimers(void)
{
    if (g_GameStateBlock & (STATE_PAUSED | STATE_BETWEEN_SCENES)) return;
    if (Draw_CheckDrawStatus() != 0) return;
    for (GameTimer &t : g_GameTimers.timer) {
        if ((t.flags & (TIMER_RUNNING | TIMER_HELD)) != TIMER_RUNNING) continue;
        //! A countdown goes on below 0 and the counters wrap as 32-bit words.
        const uint32_t step = (t.flags & TIMER_COUNT_DOWN) ? 0xFFFFFFFFu : 1u;
        t.current = int32_t(uint32_t(t.current) + step);
    }
}

unsigned GameTime_GetCounterSeconds(int n)
{
    if (n < 0 || n >= GAME_TIMERS) return 0;
    return uint32_t(g_GameTimers.timer[n].current) / 60u;
}
