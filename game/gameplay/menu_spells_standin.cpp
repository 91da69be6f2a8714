// STAND-IN for the Vantor Energy spell screen's battle restriction: the
// value the command menu passes is recorded (the spell list that reads it is
// not built yet).
#include "game/gameplay/battle_ui.h"

#include "game/runtime/standin_calls.h"

void Menu_SetItemContext(int value)
{
    Standin_Record("Menu_SetItemContext(%d)", value);
}
