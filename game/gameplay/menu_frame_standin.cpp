// STAND-IN for the menu frame: no menu exists yet, so there is no state to
// set up; each frame only selects the draw buffer being built (as the menu
// frame does first, so the 2D drawing of the field reaches the frame), and a
// field menu that was opened closes on its first frame (command 1) so the
// field goes on.
#include "game/gameplay/menu_frame.h"

#include "game/render/draw2d.h"
#include "game/runtime/game_state.h"

int16_t g_MenuFrameCommand;

void Menu_FullInit(void) {}
int32_t Menu_RunFrameWithArg(void *)
{
    Draw_SelectBuffer();
    return (g_GameStateBlock & STATE_FIELD_MENU) ? 1 : 0;
}
