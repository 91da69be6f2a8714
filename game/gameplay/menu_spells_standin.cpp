// STAND-IN for the Vantor Energy spell screen: it is not built yet, so
// opening it is only recorded and the main menu stays as it is; the value
// the command menu passes for its battle restriction is recorded too.
#include "game/gameplay/battle_ui.h"
#include "game/gameplay/menu_spells.h"

#include "game/runtime/standin_calls.h"

void Menu_CreateSkillActionScreen(MenuWidgetNode *)
{
    Standin_Record("Menu_CreateSkillActionScreen()");
}

void Menu_SetItemContext(int value)
{
    Standin_Record("Menu_SetItemContext(%d)", value);
}
