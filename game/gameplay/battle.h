// The battle state machine: one battle frame while a battle runs, the
// battle start and the mode state byte scripts steer.
#pragma once

#include "game/gameplay/combat_slots.h"

#include <cstdint>

struct FieldActor;

/// The battle mode state; scripts read it and set 0, 5, 6 and 8. Game thread.
extern uint8_t g_BattleModeState;

/// One battle frame; the actor frame calls it instead of the menu frame
/// while StateBlockFlags 0x2 is set.
void Battle_Update(void);
/// Non-zero while a battle runs.
int Battle_GetStateFlag1(void);
/// Starts battle number `encounter` (mode state 0, counters, rewards and
/// action lists cleared, enemy animations set up).
void Battle_StartEncounter(int encounter);
/// Lets the battle's active-time step run (sets the escape flag byte).
void Script_SignalExit(void);
/// Clears the action queue's count and index, the remaining shots, the turn
/// slot and the command menu state. Game thread.
void Save_ResetGlobalFlags(void);

struct CombatRecord;

/// One reward slot: free while its item is 0.
struct BattleRewardSlot {
    uint16_t item;
    int16_t extra;
};
enum { BATTLE_REWARD_SLOTS = 10 };

/// Experience and energy bonus earned in this battle. Game thread.
extern int32_t g_BattleExpReward;
extern uint16_t g_BattleVqBonusReward;
/// Items earned in this battle. Game thread.
extern BattleRewardSlot g_BattleRewardSlots[BATTLE_REWARD_SLOTS];
/// The enemy whose attack last hit the player, for the counterattack. Game thread.
extern FieldActor *g_BattlePendingEnemySpawn;
/// The player's action interrupted by a hit: action, last frame, 16.16 frame
/// position, and 1 resume / 2 resume with the hold flag. Game thread.
extern uint8_t g_BattleHitActionMode;
extern uint8_t g_BattleHitActionSubmode;
extern int32_t g_BattleHitActionParam;
extern uint16_t g_BattleHitActionPending;
/// The player's record, refreshed every battle frame. Game thread.
extern CombatRecord *g_ActiveActor;
/// Targets found when the command menu opened. Game thread.
extern uint8_t g_BattleTargetCount;
/// Effect-module slot of the weapon's added-effect visual, -1 none. Game thread.
extern int32_t g_BattleAilmentPmSlot;
