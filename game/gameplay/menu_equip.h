// The weapon and armor change screen that the main menu opens.
#pragma once

struct MenuWidgetNode;

/// Window and list 6: the equipped item's mod slots.
void Menu_CreateInventoryListView(MenuWidgetNode *parent);
/// Window and list 5: the equipped item, and the empty list 27.
void Menu_CreateEquipItemSelectionView(MenuWidgetNode *parent);
/// Fills the candidates and opens list 7 under list 5 (with the focus when
/// `focus` is non-zero).
void Menu_StepSkillList(MenuWidgetNode *list5, int focus);
