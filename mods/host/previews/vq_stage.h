// The preview stage: one turning model in a rectangle of the screen, drawn
// every frame into a picture slot by a mod's screen. Game thread only.
#pragma once

#include <stdint.h>

#include "mods/host/previews/vq_preview.h"

typedef struct VqStage {
    int32_t slot;        /* picture slot 0-3 */
    uint32_t background; /* 0xRRGGBB the picture is blended over */
    int32_t x, y, w, h;
    int32_t full_screen;
    int32_t paused;
    int32_t manual_turn;
    int32_t silhouette;
    int32_t angle; /* 0-4095, 3072 when a model is chosen */
    int32_t frame_counter;
    int32_t shown;     /* a model is chosen */
    int32_t presented; /* the last picture was accepted */
    VqModelRequest request;
    const VqPreviewModel *model;
    VqModelFit fit;
    uint8_t *rgba; /* 320 x 224 x 4, allocated at the first draw */
} VqStage;

/// Clears the stage (forgetting any buffer) and sets its slot and background.
void vq_stage_init(VqStage *stage, int32_t slot, uint32_t background);
/// Stores the rectangle (checked when drawing).
void vq_stage_place(VqStage *stage, int32_t x, int32_t y, int32_t w, int32_t h);
/// Chooses the model (NULL: none): 1, or 0 when it cannot be loaded or fitted.
/// The same request again changes nothing.
int vq_stage_show(VqStage *stage, const VqModelRequest *request, int32_t silhouette);
void vq_stage_fullscreen(VqStage *stage, int32_t on);
/// Turns by step (wrapping at 4096) and stops the automatic turn.
void vq_stage_turn(VqStage *stage, int32_t step);
void vq_stage_pause(VqStage *stage, int32_t on);
/// Draws one frame into the slot: the vq_present_show result (0 shown), or 0
/// when nothing was done or rendering failed.
int vq_stage_draw(VqStage *stage);
/// Hides the slot when the stage put a picture there; forgets the model.
void vq_stage_hide(VqStage *stage);
