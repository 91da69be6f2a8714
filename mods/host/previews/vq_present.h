// Mod pictures: four slots of RGBA pictures that mods hand over once; the
// host converts them to 15-bit pixels and copies them into every finished
// frame, after the game has drawn it. Game thread only.
#pragma once

#include <stdint.h>

#include "lumo/libgpu.h"

/// w x h pixels, row-major, 4 bytes each: r, g, b, a.
typedef struct VqPicture {
    int32_t w;
    int32_t h;
    uint8_t *pixels;
} VqPicture;

/// Where the game keeps its two draw slots; bound once by the game.
typedef struct VqFrameTarget {
    const int32_t *active_draw_slot; /* the slot being built, 0 or 1 */
    const DispEnv *disp_envs;        /* [2] */
    const DrawEnv *draw_envs;        /* [2] */
} VqFrameTarget;

#define VQ_PICTURE_SLOTS 4

/// Binds the game's draw slots (copied); NULL unbinds. Until bound nothing is drawn.
void vq_present_bind_frame(const VqFrameTarget *target);
/// Adds the frame-drawn handler (hook 38, priority 0, owner "present").
void vq_present_install(void);
/// Replaces slot 0-3 by the picture at (x, y) of the drawn frame. Mode 0
/// blends each pixel over colour (0xRRGGBB) and shows the whole rectangle;
/// mode 1 shows the pixels of alpha 128 or more; other modes show nothing.
/// 0, or -1 (slot left empty) for a bad slot, picture or size (w 1-320,
/// h 1-224), or no memory.
int vq_present_show(int32_t slot, int32_t x, int32_t y, const VqPicture *picture, int32_t mode,
                    uint32_t colour);
/// Frees and clears the slot; slots outside 0-3 are ignored.
void vq_present_hide(int32_t slot);
/// The hook 38 handler: copies the active slots into the frame just drawn. 0.
int vq_on_frame_drawn(void *payload, void *user);

/// One shown stretch of a mode-1 picture.
typedef struct VqPictureRun {
    uint16_t row;
    uint16_t first;
    uint16_t length;
} VqPictureRun;
static_assert(sizeof(VqPictureRun) == 6, "a run is 6 bytes");

/// A slot as the frame handler sees it (for tests); NULL outside 0-3.
typedef struct VqPictureSlot {
    int32_t active, x, y, w, h, mode;
    uint16_t *pixels;
    VqPictureRun *runs;
    int32_t run_count;
} VqPictureSlot;
const VqPictureSlot *vq_present_slot(int32_t slot);
