// STAND-IN for the field background and the actor shadows: no background is
// drawn yet, so there is nothing to capture and no shadow to draw.
#include "game/render/field_background.h"

void Render_BeginSceneLoad(void) {}
int Render_DrawActorShadow(FieldActor *)
{
    return 0;
}
