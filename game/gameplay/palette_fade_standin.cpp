// STAND-IN for the background palette fade: no fade is ever started yet, so
// there is nothing to draw.
#include "game/gameplay/palette_fade.h"

void Menu_DrawSaveBg(void) {}
