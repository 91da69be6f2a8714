// The bag screen that the main menu opens.
#pragma once

struct MenuWidgetNode;

/// Opens the bag screen under `parent` (main-menu row 0).
void Menu_CreateEquipScreen(MenuWidgetNode *parent);
