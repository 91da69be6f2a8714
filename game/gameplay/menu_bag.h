// The bag screen that the main menu opens, and its list pieces that other
// screens reuse.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

/// First item of a combine in progress: its slot, or -1.
extern int32_t g_InvSelectedItemIndex;

/// Opens the bag screen under `parent` (main-menu row 0).
void Menu_CreateEquipScreen(MenuWidgetNode *parent);
/// Input step of the bag windows (1, 13, 14, 51, 52).
int Menu_InventoryInputHandler(MenuWidgetNode *window, uint32_t events);
/// Draw callback of a list over the bag's slots.
void Menu_DrawSelectableEquipSlotList(MenuWidgetNode *list);
/// Rebuilds the active list's selectable-slot bits; its result.
int Menu_RebuildSelectableMask(void);
