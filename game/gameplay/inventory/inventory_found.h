// The found-items list offered after a battle, the two remembered items of
// the tool screens and the slot-display check. Game thread.
#pragma once

#include <cstdint>

/// Snapshots of the items of the two selection memories (32 bytes each).
extern uint8_t g_InvSavedSelectionRecord0[32];
extern uint8_t g_InvSavedSelectionRecord1[32];

/// Loads the found-items list from a record of 10 little-endian pairs {u16
/// item id, u16 quantity} (40 bytes) up to the first zero id, and makes it
/// the override list; a pool's quantity goes into its found-items pool.
/// Null empties the count and changes nothing else.
void Inv_LoadDirazItemsAsOverride(const uint8_t *found);
/// The number of found items.
int Menu_GetBattleCount(void);
/// Found entry n, 0 outside the count.
int Menu_GetBattleCountEntry(int n);
/// Counts the items with mod slots whose kind bit is set in mask, in the
/// bag and (unless mask has 0x100) in the override list: 1 when more than
/// one (a tool needs a source and a target). The active list is kept (the
/// bag when the override is gone).
int Inv_SetupSlotDisplay(uint32_t mask);
/// Copies the data of the two remembered items into their snapshots; leaves
/// memory 1's list active.
void Inv_InitDirazStorage(void);
/// Writes both snapshots back over the remembered items (undoes a tool
/// preview); leaves memory 1's list active.
void Inv_BuildStorageDisplay(void);
