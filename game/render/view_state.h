// The field view: camera, scroll, screen offset, transitions, the direction
// matrix, the background tint and fade bytes and the screen fade, kept in one
// static record (its layout is the runtime's, view_record.h); also the
// background animation groups.
#pragma once

#include "game/runtime/view_record.h"
#include "lumo/libgpu.h"
#include "lumo/libgte.h"

#include <cstdint>

/// The field view. Game thread.
extern GeomScrollState g_GeomScroll;

/// Camera record of a background (52 bytes in the background block).
enum : uint32_t {
    CAMERA_RECORD_BYTES = 52,
    CAMERA_WIDTH = 40,
    CAMERA_HEIGHT = 42,
    CAMERA_BOUNDS = 44,
};

/// Resets the view at scene preparation.
void Render_InitViewState(Matrix *camera, int32_t *projection);
/// Selects camera record n of the field background; 0. A camera number past
/// the background's records keeps the current camera.
int Render_LoadGeomState(int n);
/// The current camera record, or null without a background.
const uint8_t *Render_CurrentCameraRecord(void);

/// Aims the view at a 16.16 world point: 0, -23 while a transition runs,
/// -24 when the view is not active.
int Render_SetViewport(const Vector *point);
/// One step of a running camera transition: 0, or -20 when the view is not active.
int Render_StepCameraTransition(void);
/// Starts a scroll from the current position to (x, y) over `frames`
/// (easing 8: cosine); 0, or -19 when the view is not active.
int Render_SetScrollMode(int x, int y, int frames, int easing);
/// Starts a scroll toward a projected 16.16 world point over `frames`
/// (-1: 30); `mode` -1 keeps the mode bits; 0, or -21 when the view is not active.
int Render_UpdateScrollPosition(const Vector *point, int frames, int mode);
/// GTE screen offset from the view's scroll offset.
void Render_SetGteScreenOffset(void);
/// GTE screen offset back to the screen centre (160, 112).
void Render_ResetGteScreenOffset(void);
/// The sub-pixel scroll of this frame: 1 when valid (consumed), else 0; the
/// offsets are each -2..2 and `scroll` the packed integer scroll.
int Render_GetCameraSubpixel(float *x, float *y, uint32_t *scroll);
/// Projects the player's whole-unit position ((0, 0, 0) without a player)
/// through the field camera around the screen centre into the smoothed
/// screen point, so the first aim of a scene starts where the player is.
void Render_ProjectPlayerPoint(void);
/// Builds the camera-relative direction matrix for player movement.
void Render_DrawSprite(void);

/// Starts a screen fade to black over `frames`.
void CdRom_SetSeekPos(int frames);
/// Starts a screen fade toward (r, g, b) with blend rate m over `frames`.
void CdRom_SetScreenPos(int frames, int r, int g, int b, int m);
/// Fades the screen back to clear over `frames`, then switches the tile off.
void Render_SetFadeColour(int frames);
/// Clears the screen and prepares the field again when the game asks for it
/// (after an in-game movie); the frame preparation's negative result, else 0.
int Draw_ClearOnFlag(void);

// Background animation groups (16 bytes each in the background block).
/// Resets every group to frame 0 and shows frame 0's entry.
void Render_ResetAllEntries(void);
/// One frame of the running groups of the current camera.
void Render_StepGroupAnimations(void);
void Render_SetEntryLimit(int n, int frame);
void Render_SetFlagSlot(int n, int on);
/// Current frame of group n (0 for a group past the table).
int Render_GetEntryField6(int n);
void Render_SetEntryField8(int n, int step);
void Render_FillEntrySlotValues(int n, int hold);
void Render_SetEntrySlotValue(int n, int frame, int hold);
void Render_SetEntryFlags(int n, int bits);
void Menu_SetSlotEntry(int n, int from, int to);
