// STAND-IN for the credits display: it is not built yet, so running it
// reports failure and no CD reader is ever attached.
#include "game/title/credits.h"

int g_BootDisplayPlaybackActive;

int BootDisplay_RunDisplay(int)
{
    return -1;
}
void BootDisplay_WaitForCdAndRestoreCallbacks(void)
{
    g_BootDisplayPlaybackActive = 0;
}
