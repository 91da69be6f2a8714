// Ammunition: the three pools, the reload of the equipped weapon, and the
// panel in which the player moves rounds between a pool item and a weapon.
#pragma once

#include <cstdint>

enum { AMMO_POOLS = 3, AMMO_POOL_CAPACITY = 999 };

/// The panel's two items (left: the pool item, right: the weapon). Game thread.
extern uint8_t *g_InvCompareLeftItem;
extern uint8_t *g_InvCompareRightItem;
/// The panel's working copies of the two items' 32 bytes. Game thread.
extern uint8_t g_InvCompareSlotLeft[32];
extern uint8_t g_InvCompareSlotRight[32];

/// The pool (0..2) an item kind fires from or stands for; -1 for none.
int Inv_AmmoPoolOfKind(int kind);
/// The quantity of pool p (0..2), else 0.
int Inv_GetWeaponCategoryAmmoBase(int p);
/// Reloads the equipped weapon of the active list from its pool: the rounds
/// moved (negative when a magazine above its capacity gave its surplus back).
int Inv_DrawSlotItemIcon(void);
/// Opens the panel's copies of two list slots (a list argument non-zero
/// picks the override list when one exists); the right list stays active.
/// The right item's address, or null when either slot has no item.
uint8_t *Inv_BuildDisplayFromList(int left_list, int left_slot, int right_list, int right_slot);
/// Moves |n| rounds between the copies (left to right for n >= 1): 2 when
/// the receiver was filled with rounds left over, 1 when the giver had fewer
/// than asked, else 0.
int Inv_SpendAmmo(int n);
/// Commits the panel: nothing without a change; else an undo entry, the
/// copies written back, and the menu closed.
void Inv_StepScrollDisplay(void);
/// Draws the panel's two copies as item rows at the 2D cursor, the right one
/// 24 pixels below the left; each with its own name (the custom name when it
/// has one). The cursor is where it was afterwards.
void Menu_DrawWeaponComparisonPanel(void);
/// Marks what shares slot n's pool in the active list (not slot n) and in the
/// other list (slot n too): for a pool item its weapons and pool items, for
/// a weapon the pool items. The active list stays selected (the bag when
/// the override is gone); the number marked in both lists.
int Inv_BuildCompatibleWeaponBitset(int n);
/// Uses the item in slot n of the active list: in battle queues it and
/// closes the menu; outside battle acts by its use code (takes effect, opens
/// the storage choice, or opens the weapon or armor picker for it).
void Inv_BuildEquipSlotDisplay(int n);
