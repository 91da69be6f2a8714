// STAND-IN for the main menu: its shared screen state exists, and the status
// panel that a screen reopens on its way back is only recorded.
#include "game/gameplay/menu_main.h"

#include "game/runtime/standin_calls.h"

int32_t g_InvItemUsableFlag, g_MenuSelectionLocked, g_MenuEquipMode, g_MenuLayoutLocked;
int32_t g_MenuItemSelectFlag, g_MenuInputPausePending;
int32_t g_InvSwapSourceList, g_InvSwapTargetIndex, g_MenuActionSubmenuOpen;
uint32_t g_MenuBonusStatWorkspace[MENU_STAT_WORDS];
int32_t g_MenuStatWorkspace[MENU_STAT_WORKSPACE_WORDS];
int32_t g_BonusPointDisplayValue, g_BonusPointBarAnimProgress;

void Menu_CreateBonusPointAllocationView(void)
{
    Standin_Record("Menu_CreateBonusPointAllocationView()");
}
