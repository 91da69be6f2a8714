// The title screen with its load dialog.
#pragma once

#include <cstdint>

/// Runs the title: 1 new game, 2 a save was loaded (or a mod ended the
/// title), 3 the second new-game choice. Game thread.
int MenuCard_RunListScreen(void);
/// One input step of the title menu, once per title frame.
void MenuCard_HandleListInput(void);
/// The company logo: fades in, holds and fades out over 480 vblanks.
void MenuCard_ShowLogoFade(void);

/// The title timer: the frame loop runs while it is below 1000; 1001 when a
/// row was chosen.
extern int32_t g_MemcardScreenTimer;
/// The menu button word of the previous title frame.
extern uint32_t g_MemcardPrevPad;
/// Set once the logo has shown; the logo shows once per process.
extern uint8_t g_LogoFadePlayed;
