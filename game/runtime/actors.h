// Field actors: the pools of field actors, their serial numbers and the
// per-frame actor update that runs their scripts, the battle or menu step,
// the effect-module slots, collision, camera and drawing.
#pragma once

#include <cstdint>

/// Serial number given to the next actor made; reset to 1 at scene start.
/// Game thread.
extern uint32_t g_EntitySerialCounter;

/// Empties every actor pool (start-up and soft reset).
void Entity_ResetAllPools(void);
/// Puts every actor slot of the scene back on the free list (scene start).
void Entity_InitFreePool(void);
/// One frame of every actor of the scene.
void Entity_FrameUpdate(void);
/// The player's HP and maximum HP, for the automation's HP events: 0, or -1
/// when there is no player with a combat record.
int Entity_PlayerCombatHp(int *hp, int *max_hp);
/// Sets the player's HP (automation HP events); nothing without a player.
void Entity_SetPlayerCombatHp(int hp);
