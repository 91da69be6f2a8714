// STAND-IN until the title code lands: the title answers "new game" at once
// and the credits and travel map report failure (they are not built yet).
#include "game/title/title_standin.h"

int g_BootDisplayPlaybackActive;

int MenuCard_RunListScreen(void) { return 1; }
int BootDisplay_RunDisplay(int) { return -1; }
void BootDisplay_WaitForCdAndRestoreCallbacks(void) { g_BootDisplayPlaybackActive = 0; }
int FxCommon_RunFrameLoop(void) { return -1; }
void MenuCard_RefreshHdBackground(void) {}
