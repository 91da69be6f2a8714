// The sixteen operations every renderer backend offers; the GPU packet queue
// sends each GP0 word to one of them. The backend is chosen once, at start.
#pragma once

#include "lumo/libgpu.h"

#include <cstdint>

struct RendererOps {
    void (*Reset)(void);
    void (*SetTexpageMode)(const uint16_t *value);
    void (*SetTextureWindow)(uint32_t mask_x, uint32_t mask_y, uint32_t offset_x,
                             uint32_t offset_y);
    void (*SetAreaStart)(int32_t x, int32_t y);
    void (*SetAreaEnd)(int32_t x, int32_t y);
    void (*SetOffset)(int32_t x, int32_t y);
    int (*SetHorizontalGrid)(uint32_t divisor, uint32_t multiplier);
    void (*SetMask)(int set, int check);
    void (*ClearImage)(const Rect *rect, uint8_t red, uint8_t green, uint8_t blue);
    void (*LoadImage)(const Rect *rect, const uint16_t *pixels);
    void (*StoreImage)(const Rect *rect, uint16_t *pixels);
    void (*MoveImage)(const Rect *rect, int32_t dst_x, int32_t dst_y);
    void (*ResetBuffer)(void);
    void (*FlushBuffer)(void);
    /// `words` holds the command in bits 24-31 of its low half; `count` >= 1.
    /// Returns the number of words used, at least 1.
    int (*PushPrim)(const uint64_t *words, int count);
    int (*ExequeSync)(void);
};

/// Fills all sixteen slots from functions named <prefix><Operation>, so a
/// backend that lacks one fails to build.
#define RENDERER_OPS_TABLE(prefix)                                                         \
    {                                                                                      \
        prefix##Reset, prefix##SetTexpageMode, prefix##SetTextureWindow,                   \
            prefix##SetAreaStart, prefix##SetAreaEnd, prefix##SetOffset,                   \
            prefix##SetHorizontalGrid, prefix##SetMask, prefix##ClearImage,                \
            prefix##LoadImage, prefix##StoreImage, prefix##MoveImage, prefix##ResetBuffer, \
            prefix##FlushBuffer, prefix##PushPrim, prefix##ExequeSync                      \
    }

/// The CPU reference renderer drawing into a plain 1024x512 VRAM.
extern const RendererOps software_rasterizer;
/// The GPU renderer's table.
extern const RendererOps gpu_renderer;

/// The backend picked at platform start (starting the platform on first use).
/// Never null. Game thread only.
const RendererOps *Renderer_Ops(void);
