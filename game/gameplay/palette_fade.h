// The background palette fade behind the menus and the save screens.
#pragma once

/// Draws the frame's step of the background palette fade.
void Menu_DrawSaveBg(void);
