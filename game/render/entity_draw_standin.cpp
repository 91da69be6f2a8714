// STAND-IN for entity drawing: no primitives are linked or lit yet, so each
// drawing and lighting step leaves the object as it is.
#include "game/render/entity_draw.h"

void Render_Noop(void) {}
void Render_DrawEntity(RenderObject *, Matrix *) {}
void Render_InitRoomPrimState(RenderObject *) {}
void Render_DrawObject(RenderObject *, RenderLightingBlock *) {}
void Render_DrawWithAnim(RenderObject *, const uint8_t *, int, RenderLightingBlock *) {}
