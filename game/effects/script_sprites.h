// Script sprites: the 2D sprites that field scripts place on the screen.
#pragma once

#include "lumo/libgte.h"

/// Removes every script sprite (scene start).
void FieldFx_ClearScriptSprites(void);
/// Moves and draws the script sprites of the frame.
void FieldFx_UpdateScriptSprites(void);
/// Fills a free record of the 20-entry pool: kind, position, then the speed,
/// colour and size arguments; nothing when all 20 are in use.
void FieldFx_SpawnScriptSprite(const SVector *position, int kind, int a, int b, int c, int d,
                               int e);
