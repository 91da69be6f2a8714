// The timers' storage; they are ticked by the timers' step of the frame.
#include "game/gameplay/game_timers.h"

GameTimers g_GameTimers;
