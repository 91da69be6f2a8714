// STAND-IN for the battle end sequences and the scripted phases: each frame
// is recorded and nothing ends, so the battle stays in its state; a won fight
// is only recorded.
#include "game/gameplay/battle_end.h"

#include "game/runtime/standin_calls.h"

void Battle_StepLevelUp(void)
{
    Standin_Record("Battle_StepLevelUp()");
}

int Battle_StepVictory(void)
{
    Standin_Record("Battle_StepVictory()");
    return 0;
}

void Battle_StepPostBattle(void)
{
    Standin_Record("Battle_StepPostBattle()");
}

void Battle_StepEscapeOrDeath(void)
{
    Standin_Record("Battle_StepEscapeOrDeath()");
}

void Battle_StepEntityDeath(void)
{
    Standin_Record("Battle_StepEntityDeath()");
}

void Battle_PhaseInitEnemyTurn(void)
{
    Standin_Record("Battle_PhaseInitEnemyTurn()");
}

void Battle_PhaseHitReaction(void)
{
    Standin_Record("Battle_PhaseHitReaction()");
}

void Battle_PhaseEndTurn(void)
{
    Standin_Record("Battle_PhaseEndTurn()");
}

void Battle_StartDeathAnim(int)
{
    Standin_Record("Battle_StartDeathAnim()");
}
