// The four countdown and stopwatch timers that scripts and the battle start.
#pragma once

#include "game/runtime/timer_record.h"

/// The timers. Game thread (ticked from the VSync callback's step).
extern GameTimers g_GameTimers;
