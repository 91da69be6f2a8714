// The Vantor Energy spell screen that the main menu opens.
#pragma once

struct MenuWidgetNode;

/// Opens the spell list under `parent` (main-menu row 1).
void Menu_CreateSkillActionScreen(MenuWidgetNode *parent);
