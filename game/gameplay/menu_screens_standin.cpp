// STAND-IN for the menu screens: no weapon change to wait for and no swap
// pending yet.
#include "game/gameplay/menu_screens.h"

#include "game/runtime/standin_calls.h"

void Menu_DeferredExec(int, int) {}
void Menu_ProcessSwapReturnIfPending(void) {}

void Menu_SetSwapReturnFlag(void)
{
    Standin_Record("Menu_SetSwapReturnFlag()");
}
