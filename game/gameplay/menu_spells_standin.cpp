// STAND-IN for the Vantor Energy spell screen: it is not built yet, so
// opening it is only recorded and the main menu stays as it is.
#include "game/gameplay/menu_spells.h"

#include "game/runtime/standin_calls.h"

void Menu_CreateSkillActionScreen(MenuWidgetNode *)
{
    Standin_Record("Menu_CreateSkillActionScreen()");
}
