// Script sprites: the 2D sprites that field scripts place on the screen.
#pragma once

/// Removes every script sprite (scene start).
void FieldFx_ClearScriptSprites(void);
/// Moves and draws the script sprites of the frame.
void FieldFx_UpdateScriptSprites(void);
