// STAND-IN for the weapon and armor change screen: it is not built yet, so
// each step of opening it is only recorded (with the side it would show).
#include "game/gameplay/menu_equip.h"

#include "game/gameplay/menu_main.h"
#include "game/runtime/standin_calls.h"

void Menu_CreateInventoryListView(MenuWidgetNode *)
{
    Standin_Record("Menu_CreateInventoryListView(%d)", g_InvItemUsableFlag);
}

void Menu_CreateEquipItemSelectionView(MenuWidgetNode *)
{
    Standin_Record("Menu_CreateEquipItemSelectionView(%d)", g_InvItemUsableFlag);
}

void Menu_StepSkillList(MenuWidgetNode *, int focus)
{
    Standin_Record("Menu_StepSkillList(%d)", focus);
}
