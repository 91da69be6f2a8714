// The warp mod's checkpoints and state, for its tests. Game thread only.
#pragma once

#include <stdint.h>

typedef struct VqWarp {
    const char *label;
    uint32_t token; /* the scene token of the target scene */
    uint32_t story; /* the story stage written to script variable 74 */
} VqWarp;

enum { VQ_WARPS = 41 };
extern const VqWarp k_warps[VQ_WARPS];
/// The "Warp to" row (0..40) and the pending warp (0 none, else index + 1).
extern int g_vq_warp_choice;
extern int g_vq_warp_pending;
