// Game timers: the play-time counters and the timers scripts start.
#pragma once

enum : int { GAME_TIMER_0_LIMIT = 21600000 }; // 100 hours of 60 Hz ticks

/// Start-up: timers 0, 2 and 1 reset, running and counting up; timer 3 (the
/// scripts') is left as it is. Game thread.
void GameTime_InitCounters(void);
/// Resets one timer: running, counting up, 0 ticks, its limit (21600000
/// for timer 0, else 0). The title resets 0 and 2 for a new game. Game thread.
void GameTime_InitCounter0(void);
void GameTime_InitCounter1(void);
void GameTime_InitCounter2(void);
/// The VSync callback's timer step: one tick for every timer that runs and
/// is not held (down when it counts down), unless the game is paused,
/// between scenes or showing an in-game movie. Game thread.
void Scene_TickTimers(void);
/// The tick count of game timer n (0..3) divided by 60, read as unsigned;
/// 0 for other n. Game thread.
unsigned GameTime_GetCounterSeconds(int n);
