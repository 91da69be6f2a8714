// The background palette fade behind the menus and the save screens.
#pragma once

/// Draws the frame's step of the background palette fade.
void Menu_DrawSaveBg(void);
/// The fade's defaults (menu start-up, a new game).
void Menu_SaveBgInitFade(void);
/// 1 while the fade runs.
int Menu_SaveBgIsFadeActive(void);
/// One frame of the fade; the menu frame runs it instead of its own work.
void Menu_SaveBgAdvanceFade(void);
