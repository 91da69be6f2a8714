// The main menu's inventory tab view, which the field item list opens.
#pragma once

/// Creates the inventory tab view over the active list.
void Menu_CreateInventoryTabView(void);
