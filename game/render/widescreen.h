// Widescreen field presentation: how far the field picture really extends
// beyond the 4:3 screen, the field-layer and centred-overlay markers of the
// ordering table, and the per-slot sub-pixel scroll.
#pragma once

#include "lumo/libgpu.h"

#include <cstdint>

struct BgSpritePacket;

/// Records a linked background sprite in the slot's cover (widescreen only).
void Render_AddWidescreenTile(int slot, int x, int y, const BgSpritePacket *sprite,
                              const DrawTPage *page);
/// The extent of the slot's picture: left -96..0, right 320..416.
void Render_GetWidescreenPicture(int slot, int *left, int *right);
/// Tiles recorded in the slot this frame.
uint32_t Render_WidescreenTileCount(int slot);
/// Links the HD underlay and, with widescreen, the field-layer markers.
void Render_LinkFieldSubpixel(int slot, void *table);
/// Declares the slot's picture extent to the presentation (id -1: a movie
/// frame, nothing declared) and clears the slot's records.
void Render_CommitWidescreenPicture(int slot, int id);
/// Marks ordering-table entries n down to 1 as centred 2D overlays.
void Render_CentreWidescreenOverlay(int slot, void *table, int n);
/// An empty hook for tracing the committed extents.
void Render_TraceWidescreenMetadata(int id, uint32_t tiles, int left, int right, int hd_found,
                                    int hd_left, int hd_right);
