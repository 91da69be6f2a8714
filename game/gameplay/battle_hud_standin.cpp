// STAND-IN for the battle HUD: no battle is ever drawn yet, so there are no
// HP bar sprites to set up.
#include "game/gameplay/battle_hud.h"

void Battle_DrawHPBar(void) {}
