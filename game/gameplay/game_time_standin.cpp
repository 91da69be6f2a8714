// STAND-IN for the game timers: no timer is kept yet, so there is nothing to
// zero or count.
#include "game/gameplay/game_time.h"

void GameTime_InitCounters(void) {}
void Scene_TickTimers(void) {}
