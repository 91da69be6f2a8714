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
