// The field view: camera, scroll, screen offset, transitions and the screen
// fade, kept in one static record.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

/// The field view state. Only the words other modules read are laid out yet.
struct GeomScrollState {
    uint32_t fade_state;  // low two bits: 1 = the fade is done; 0x40 scene start
    uint32_t fade_colour; // colour word of the fade record
    uint8_t fade_level;
    int16_t camera[2];
    int32_t projection;    // field projection distance
    int16_t target_height; // the camera target's height above the player, whole units
};
/// The field view. Game thread.
extern GeomScrollState g_GeomScroll;

/// Sets the screen-fade mode (low two bits of the fade state).
void CdRom_SetSeekPos(int mode);
/// Clears the screen when the view asks for it (after an in-game movie).
void Draw_ClearOnFlag(void);
/// Starts a screen fade in colour `colour`.
void Render_SetFadeColour(int colour);
/// GTE screen offset from the view's scroll offset.
void Render_SetGteScreenOffset(void);
/// GTE screen offset back to the screen centre (160, 112).
void Render_ResetGteScreenOffset(void);
/// One step of a running camera transition: 0, or -20 when the view is not active.
int Render_StepCameraTransition(void);
/// Aims the view at a 16.16 world point: 0, -23 while a transition runs,
/// -24 when the view is not active.
int Render_SetViewport(const Vector *point);
