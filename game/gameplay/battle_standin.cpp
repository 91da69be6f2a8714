// STAND-IN for the battle state machine: a battle that a script starts is
// recorded and ends on its first battle frame, so the field goes on.
#include "game/gameplay/battle.h"

#include "game/runtime/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/standin_calls.h"

uint8_t g_BattleModeState;

void Battle_Update(void)
{
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
}

void Battle_StartEncounter(int encounter)
{
    Standin_Record("Battle_StartEncounter(%d)", encounter);
}

void Script_SignalExit(void)
{
    Standin_Record("Script_SignalExit()");
}

// A battle runs while its state block bit is set.
int Battle_GetStateFlag1(void)
{
    return (g_GameStateBlock & STATE_BATTLE) != 0;
}

void Save_ResetGlobalFlags(void)
{
    Standin_Record("Save_ResetGlobalFlags()");
}
