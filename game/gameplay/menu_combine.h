// The ammunition combine panel that the bag starts.
#pragma once

struct MenuWidgetNode;

/// Starts a combine for the slot of the active list.
void Menu_OnInventoryItemConfirm(int slot);
/// Opens the panel for the first item and the partner.
void Menu_CreateAmmoSpendPanel(MenuWidgetNode *parent);
