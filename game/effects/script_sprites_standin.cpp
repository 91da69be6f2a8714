// STAND-IN for the script sprites: no script can place a sprite yet, so
// there is none to clear or draw.
#include "game/effects/script_sprites.h"

void FieldFx_ClearScriptSprites(void) {}
void FieldFx_UpdateScriptSprites(void) {}
