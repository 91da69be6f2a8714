// STAND-IN until the title, credits and travel-map code lands: the calls the
// host makes, under their final names.
#pragma once

/// The title: runs frames until Start is pressed, then answers "new game" (1).
int MenuCard_RunListScreen(void);
int BootDisplay_RunDisplay(int value);
void BootDisplay_WaitForCdAndRestoreCallbacks(void);
extern int g_BootDisplayPlaybackActive;
int FxCommon_RunFrameLoop(void);
void MenuCard_RefreshHdBackground(void);
