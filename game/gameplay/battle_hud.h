// The battle HUD: HP bar, gauges and their sprites.
#pragma once

/// Sets up the HP bar's sprites after the interface images are loaded.
void Battle_DrawHPBar(void);
