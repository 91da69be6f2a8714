// The travel map's models: ready-made GPU primitives whose vertices are
// projected through the GTE (rotation and translation loaded by the caller)
// and linked into the frame's ordering table by depth. Game thread only.
#pragma once

#include "game/title/travel_map_frame.h"
#include "game/title/travel_map_pack.h"

#include <cstdint>

/// Added to every primitive's depth (the fixed entry in the fixed-depth mode).
extern int32_t g_FxCommonDepthBias;
/// The same for the poly resource.
extern int32_t g_FxCommonDepthBase;
/// r, g, b and a zero byte: the colour of textured primitives when darkened.
extern uint8_t g_FxCommonFlatColor[4];

/// Depth-sorted drawing of model `model` of `table`.
void FxCommon_DrawModel(TravelMapFrame *frame, TravelSpan table, int model);
/// Darkened drawing (the mirrored copies).
void FxCommon_DrawModelTinted(TravelMapFrame *frame, TravelSpan table, int model);
/// Every facing polygon at ordering-table entry g_FxCommonDepthBias.
void FxCommon_DrawModelFlat(TravelMapFrame *frame, TravelSpan table, int model);
/// The poly resource, textured polygons in three texture sets and split when near.
void FxCommon_DrawPolyResource(TravelMapFrame *frame, TravelSpan resource);
/// The u32 at offset 48 of model `model` (its cull radius), 0 when it cannot be read.
uint32_t FxCommon_GetOffsetTableValue(TravelSpan table, int model);
