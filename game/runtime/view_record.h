// The field view's record with its flag and fade bits: the renderer keeps it
// (view_state.h); the frame loop, player movement and the scripts read and
// steer it through the bound table.
#pragma once

#include "lumo/libgpu.h"
#include "lumo/libgte.h"

#include <cstdint>

/// GeomScrollState flag bits.
enum : uint32_t {
    VIEW_MODE_MASK = 0x7,      // transition: 0 none, 1 started, 2 running, 3 to a point, 4 held
    VIEW_EASING = 0x8,         // cosine easing
    VIEW_ACTIVE = 0x40,        // the view is active
    VIEW_DIRTY = 0x80,         // the view changed this frame
    VIEW_BG_FADE = 0x400,      // background fade-out running
    VIEW_BG_FADE_DONE = 0x800, // background fade-out done
    VIEW_TINT_APPLY = 0x1000,  // tint to be written
    VIEW_TINT_DIMMED = 0x2000, // background dimmed under a menu
    VIEW_TINT_STAGE1 = 0x4000, // tint written into the first slot next
    VIEW_TINT_STAGE2 = 0x8000, // then into the second
};

/// Screen fade mode bits (fade_mode).
enum : uint8_t {
    FADE_OFF = 0,
    FADE_HOLD = 1,
    FADE_BLEND = 2,
    FADE_END_OFF = 0x4,     // turn off when the blend ends (else hold)
    FADE_SCENE_START = 0x40 // set at scene start; the frame loop's first-frame test
};

/// The field view state.
struct GeomScrollState {
    uint32_t flags;
    int16_t scroll[2];
    int16_t committed_scroll[2];
    int16_t screen_offset[2]; // GTE OFX, OFY of field models
    int16_t transition_start[2];
    int16_t transition_target[2];
    int16_t transition_step, transition_frames;
    Matrix *camera;      // the field camera (g_EntityRenderScratch)
    int32_t *projection; // the word holding the projection distance
    int16_t bounds[4];   // min x, max x, min y, max y of the current camera
    int16_t smoothed[2]; // projected target, averaged frame to frame
    Tile fade_tiles[2];
    DrawTPage fade_pages[2];
    int16_t fade_target[3];
    uint8_t fade_mode;
    uint8_t fade_blend;
    int16_t fade_start[3];
    uint16_t fade_frames, fade_counter;
    uint8_t bg_fade_frames, bg_fade_counter;
    uint8_t tint;
    uint8_t camera_index;
    uint16_t target_height; // subtracted from the player's y when aiming
    Matrix direction;       // camera yaw rotation for player movement
    int16_t digital_yaw, analogue_yaw;
    uint8_t clut_mark;
    uint8_t light_colour[3];
    int16_t scroll_centre[2];
    int32_t mesh_fade_level; // set by scripts; nothing on the field reads it yet
};
