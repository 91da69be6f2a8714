// STAND-IN for the yes/no box of the in-game menus: its state exists, but
// the box neither draws nor takes input until the menu screens land, so a
// box that is opened never answers.
#include "game/gameplay/menu_confirm.h"

#include "game/runtime/standin_calls.h"

void (*g_MenuConfirmCallback)(MenuWidgetNode *, int);
int g_MenuActionTextBase;
uint8_t g_MenuItemLabelBuffer[128];
int g_MenuItemPrimListHandles;

int Menu_ConfirmDialogHandler(MenuWidgetNode *, uint32_t)
{
    Standin_Record("Menu_ConfirmDialogHandler()");
    return 0;
}

void Menu_DrawItemLabel(MenuWidgetNode *) {}
void Menu_DrawActionOptionList(MenuWidgetNode *) {}
