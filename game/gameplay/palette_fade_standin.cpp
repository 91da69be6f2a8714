// STAND-IN for the background palette fade: no fade is ever started yet, so
// there is nothing to draw.
#include "game/gameplay/palette_fade.h"

#include "game/runtime/standin_calls.h"

void Menu_DrawSaveBg(void) {}

void Menu_SaveBgInitFade(void)
{
    Standin_Record("Menu_SaveBgInitFade()");
}

int Menu_SaveBgIsFadeActive(void)
{
    return 0;
}

void Menu_SaveBgAdvanceFade(void) {}
