// Entity drawing, fades and vertex lighting.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

struct RenderObject;
struct RenderLightingBlock;

/// A placeholder step of the frame loop and the garbage collection; does nothing.
void Render_Noop(void);
/// The per-frame drawing step of one object (blend restore, linking, fades, lighting).
void Render_DrawEntity(RenderObject *ro, Matrix *camera);
/// Builds the light matrices from the object's levels and loads the colour matrix.
void Render_InitRoomPrimState(RenderObject *ro);
/// Lights all vertices of the object's projected groups into the scratch tables.
void Render_DrawObject(RenderObject *ro, RenderLightingBlock *lighting);
/// Poses the object with `frame` of `clip`, lights it and refreshes the
/// colours of both slots (actor creation).
void Render_DrawWithAnim(RenderObject *ro, const uint8_t *clip, int frame,
                         RenderLightingBlock *lighting);
