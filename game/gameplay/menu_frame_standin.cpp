// STAND-IN for the menu frame: no menu exists yet, so there is no state or
// draw buffer to set up.
#include "game/gameplay/menu_frame.h"

void Menu_FullInit(void) {}
void Draw_InitBuffers(void) {}
