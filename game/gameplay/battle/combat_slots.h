// The seven enemy combat slots, and the attack entries through which field
// scripts play an enemy's attack step by step.
#pragma once

#include "game/runtime/actors/combat_records.h"

#include <cstdint>

struct FieldActor;

enum { ENEMY_SLOTS = 7, ENEMY_ATTACKS = 6 };

/// One slot: its in-use word (0 free, 1 taken) and the record actors point at.
struct EnemyCombatSlot {
    uint32_t in_use;
    uint32_t pad;
    EnemyCombatRecord record;
};

/// The enemy slots. Game thread.
extern EnemyCombatSlot g_BattleEnemySlots[ENEMY_SLOTS];
/// Counts allocations; each record keeps the value it was given. Game thread.
extern uint8_t g_EntityInstanceCounter;
/// Enemies still alive in the battle. Game thread.
extern uint8_t g_BattleLiveEnemyCount;
/// The record every allocation starts from.
extern const EnemyCombatRecord g_EnemyCombatantInitial;

/// Gives the actor the first free slot's record (a fresh copy of the initial
/// record); unless the actor has flag 0x2000 it also starts at action 2 with
/// attack entry 0 current and counts a live enemy. With all seven taken the
/// actor is left as it was.
void Entity_AllocSlot(FieldActor *actor);
/// Frees the slot holding the actor's record, then clears the actor's record
/// pointer whether or not a slot held it.
void Battle_SlotFree(FieldActor *actor);
/// Frees all seven slots at a battle end, and clears the record pointer of
/// every actor whose record lies in a slot.
void Battle_ClearMotionTable(void);

/// Long form of the attack-entry command: entry n (0-5) gets state 0, the
/// effect, both actions and the power; x0..x3 go to the extension block
/// (entries 0-2 only); `hit` holds the hit mode in its low word and the hit
/// frame in its high word. n above 5 or an actor without a record: nothing.
void Script_SetObjAnimEntry12(FieldActor *actor, int n, int32_t effect, int32_t start_action,
                              int32_t follow_action, int32_t power, int32_t x0, int32_t x1,
                              uint64_t x2x3, uint64_t hit);
/// Short form: state 0, the effect, both actions and the power of entry n.
void Script_SetObjAnimEntry5(FieldActor *actor, int n, int32_t effect, int32_t start_action,
                             int32_t follow_action, int32_t power);
/// Sets the 16.16 frame rates of entry n's start and follow-through actions.
void Battle_SetEntryCoords(FieldActor *actor, int n, int32_t start_rate, int32_t follow_rate);
/// One frame of playing attack n: 0 keep waiting, 1 finished (or nothing to
/// play: no record, or no battle), 2 interrupted by a hit.
int Entity_TriggerAnimEvent(FieldActor *actor, int n);
