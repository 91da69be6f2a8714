// STAND-IN for the actor shadows until the models land: no actor casts one.
#include "game/render/field_background.h"

int Render_DrawActorShadow(FieldActor *)
{
    return 0;
}
