// STAND-IN for the script sprites: no sprite is drawn yet, so a script's
// request is only recorded and there is none to clear or draw.
#include "game/effects/script_sprites.h"

#include "game/runtime/standin_calls.h"

void FieldFx_ClearScriptSprites(void) {}
void FieldFx_UpdateScriptSprites(void) {}

void FieldFx_SpawnScriptSprite(const SVector *p, int kind, int a, int b, int c, int d, int e)
{
    Standin_Record("FieldFx_SpawnScriptSprite((%d, %d, %d), %d, %d, %d, %d, %d, %d)", p->vx, p->vy,
                   p->vz, kind, a, b, c, d, e);
}
