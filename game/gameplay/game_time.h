// Game timers: the play-time counters and the timers scripts start.
#pragma once

/// Zeroes the counters (start-up and soft reset).
void GameTime_InitCounters(void);
/// The timers' step of the VSync callback.
void Scene_TickTimers(void);
