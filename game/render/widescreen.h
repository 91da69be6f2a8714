// Widescreen field presentation: the sub-pixel link of the field picture and
// the backdrop and overlay placement of a 16:9 view.
#pragma once

/// Links the field's sub-pixel packets into the draw slot's ordering table.
void Render_LinkFieldSubpixel(int slot, void *table);
/// Commits the widescreen picture of the slot at clip row `y` (-1: none).
void Render_CommitWidescreenPicture(int slot, int y);
/// Centres the overlay of the slot; mode 0 field, 1 menu, 2 dialogue box.
void Render_CentreWidescreenOverlay(int slot, void *table, int mode);
