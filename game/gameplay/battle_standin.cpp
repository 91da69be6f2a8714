// STAND-IN for the battle state machine: no battle can start yet, so a
// battle frame has nothing to run.
#include "game/gameplay/battle.h"

#include "game/runtime/game_state.h"

void Battle_Update(void) {}
// A battle runs while its state block bit is set.
int Battle_GetStateFlag1(void)
{
    return (g_GameStateBlock & STATE_BATTLE) != 0;
}
