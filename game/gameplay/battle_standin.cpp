// STAND-IN for the battle state machine: a battle that a script starts is
// recorded and ends on its first battle frame, so the field goes on.
#include "game/gameplay/battle.h"

#include "game/runtime/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/standin_calls.h"

uint8_t g_BattleModeState;
int32_t g_BattleExpReward;
uint16_t g_BattleVqBonusReward;
BattleRewardSlot g_BattleRewardSlots[BATTLE_REWARD_SLOTS];
FieldActor *g_BattlePendingEnemySpawn;
uint8_t g_BattleHitActionMode;
uint8_t g_BattleHitActionSubmode;
int32_t g_BattleHitActionParam;
uint16_t g_BattleHitActionPending;
CombatRecord *g_ActiveActor;
uint8_t g_BattleTargetCount;
int32_t g_BattleAilmentPmSlot = -1;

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
