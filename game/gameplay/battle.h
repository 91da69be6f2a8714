// The battle state machine: one battle frame while a battle runs, the
// battle start, the mode state byte scripts steer, and the combat
// animation-trigger tables of the actors.
#pragma once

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
/// Gives the actor the first free of the seven enemy combat slots and counts
/// a live enemy.
void Entity_AllocSlot(FieldActor *actor);
/// In battle fires animation-trigger entry n of the actor by its current
/// action and frame: 0 not yet, 1 or 2.
int Entity_TriggerAnimEvent(FieldActor *actor, int n);
/// Writes every field of animation-trigger entry n (0-5) of the actor: seven
/// words, then two 64-bit values.
void Script_SetObjAnimEntry12(FieldActor *actor, int n, int32_t a, int32_t b, int32_t c, int32_t d,
                              int32_t e, int32_t f, uint64_t g, uint64_t h);
/// Writes the first fields of animation-trigger entry n (0-5) of the actor.
void Script_SetObjAnimEntry5(FieldActor *actor, int n, int32_t a, int32_t b, int32_t c, int32_t d);
/// Writes the coordinate fields of animation-trigger entry n (0-5).
void Battle_SetEntryCoords(FieldActor *actor, int n, int32_t a, int32_t b);
