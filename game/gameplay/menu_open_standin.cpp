// STAND-IN for the menu openers: no menu window exists yet, so each request
// is recorded and asks the menu to end as cancelled (the menu frame closes
// the field menu again at once).
#include "game/gameplay/menu_open.h"

#include "game/gameplay/menu_frame.h"

#include "game/runtime/standin_calls.h"

void Menu_OpenEquipScreen(const uint32_t *list)
{
    Standin_Record("Menu_OpenEquipScreen(%u)", *list);
    Menu_RequestErrorSound();
}

void Menu_OpenSkillSelectionView(void)
{
    Standin_Record("Menu_OpenSkillSelectionView()");
    Menu_RequestErrorSound();
}

void Menu_CreateInvSwapView(MenuWidgetNode *, int fromStorage)
{
    Standin_Record("Menu_CreateInvSwapView(%d)", fromStorage);
}
