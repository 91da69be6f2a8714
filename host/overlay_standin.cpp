// STAND-IN until the settings overlay lands: nothing is installed, a missing
// disc cannot be requested, and the skip prompt is never ready.
#include "host/frontend_standin.h"

void Host_InstallSettingsOverlay(void) {}
int Host_AddImage(int, int) { return 0; }
void Host_ApplySettingsAction(int, int, int) {}
int Host_OverlayShowSkipPrompt(void) { return -1; }
