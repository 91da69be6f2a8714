// STAND-IN for the menu screens: no screen is built yet, so there is no
// state to clear, no weapon change to wait for and no swap pending.
#include "game/gameplay/menu_screens.h"

#include "game/runtime/standin_calls.h"

void Menu_ResetStateFlags(void)
{
    Standin_Record("Menu_ResetStateFlags()");
}

void Menu_DeferredExec(int, int) {}
void Menu_ProcessSwapReturnIfPending(void) {}

void Menu_SetSwapReturnFlag(void)
{
    Standin_Record("Menu_SetSwapReturnFlag()");
}
