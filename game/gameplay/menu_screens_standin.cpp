// STAND-IN for the menu screens: no bag screen is built yet, so there is
// no state to clear and no swap pending.
#include "game/gameplay/menu_screens.h"

#include "game/runtime/standin_calls.h"

void Menu_ResetStateFlags(void)
{
    Standin_Record("Menu_ResetStateFlags()");
}

void Menu_ProcessSwapReturnIfPending(void) {}

void Menu_SetSwapReturnFlag(void)
{
    Standin_Record("Menu_SetSwapReturnFlag()");
}
