// The ammunition combine panel that the bag starts: a pool item and a weapon
// (or two weapons of one pool) side by side, rounds moved with Up and Down
// on copies that are written back only on confirm. Game thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum { MENU_COMBINE_ID = 62 };

/// List of the combine's first item (0 bag, 1 storage or override list).
extern int32_t g_InvAmmoSpendActiveList;

/// Starts a combine for the slot of the active list.
void Menu_OnInventoryItemConfirm(int slot);
/// Opens the panel for the first item and the partner.
void Menu_CreateAmmoSpendPanel(MenuWidgetNode *parent);
/// Input step and draw callback of the panel.
int Menu_AmmoSpendInputHandler(MenuWidgetNode *window, uint32_t events);
void Menu_DrawAmmoSpendPanel(MenuWidgetNode *window);
