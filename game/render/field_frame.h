// Line models, the field frame's preparation and the screen-fade tiles.
#pragma once

/// Resets the field view for a new game (start-up and soft reset).
void CdRom_InitScreenState(void);
/// Prepares the field frame at scene start.
void Render_PrepareFrame(void);
/// Transforms and draws the field models of the frame.
void Render_Update(void);
/// Steps the screen fade and draws its tiles.
void Render_SetCDDCSlot(void);
