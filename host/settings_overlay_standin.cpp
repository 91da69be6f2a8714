// STAND-IN for the settings overlay: no rows exist, a missing disc cannot be
// requested, and the skip prompt is never ready.
#include "host/settings_overlay.h"

int Host_AddImage(int, int)
{
    return 0;
}
void Host_ApplySettingsAction(int, int, int) {}
int Host_OverlayShowSkipPrompt(void)
{
    return -1;
}
