// STAND-IN for the menu frame: no menu exists yet, so there is no state to
// set up, and a field menu that was opened closes on its
// first frame (command 1) so the field goes on.
#include "game/gameplay/menu_frame.h"

#include "game/runtime/game_state.h"

int16_t g_MenuFrameCommand;

void Menu_FullInit(void) {}
int32_t Menu_RunFrameWithArg(void *)
{
    return (g_GameStateBlock & STATE_FIELD_MENU) ? 1 : 0;
}
