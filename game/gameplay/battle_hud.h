// The battle HUD: HP bar, gauges and their sprites.
#pragma once

/// Sets up the HP bar's sprites after the interface images are loaded.
void Battle_DrawHPBar(void);
/// Queues the battle status panel.
void Battle_DrawActiveStatus(void);
/// The HUD corner last selected (0..3). Game thread.
extern int g_MenuActiveMode;
/// Selects one of the four HUD corner origins (values above 3 ignored).
void Battle_SetWindowBoundsByMode(int mode);
