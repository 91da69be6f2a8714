// Everything the core asks of the platform: the renderer operations the GPU
// packet queue draws with, the GP1 display operations, frame interpolation's
// queue hook, the vblank, the audio lock and the pads. The core never includes
// a platform header; the platform fills one LumoPlatformOps table and binds it
// once at start (the platform's Lumo_PlatformBind).
#pragma once

#include "lumo/libgpu.h"

#include <cstdint>

/// The sixteen operations every renderer backend offers; the GPU packet queue
/// sends each GP0 word to one of them. The slot order is fixed.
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

static_assert(sizeof(RendererOps) == 16 * sizeof(void (*)(void)), "sixteen operations");

/// Fills all sixteen slots from functions named <prefix><Operation>, so a
/// backend that lacks one fails to build.
#define RENDERER_OPS_TABLE(prefix)                                                                 \
    {                                                                                              \
        prefix##Reset, prefix##SetTexpageMode, prefix##SetTextureWindow, prefix##SetAreaStart,     \
            prefix##SetAreaEnd, prefix##SetOffset, prefix##SetHorizontalGrid, prefix##SetMask,     \
            prefix##ClearImage, prefix##LoadImage, prefix##StoreImage, prefix##MoveImage,          \
            prefix##ResetBuffer, prefix##FlushBuffer, prefix##PushPrim, prefix##ExequeSync         \
    }

/// The platform's side of the core, one slot per call the core makes.
/// Game thread unless said otherwise.
struct LumoPlatformOps {
    /// The operations of the renderer backend picked at platform start
    /// (starting the platform on first use). Never null.
    const RendererOps *(*Renderer)(void);
    /// GP1 display commands 00 (reset), 03, 05, 06, 07 and 08.
    void (*DisplayReset)(void);
    void (*DisplayEnable)(int on);
    void (*DisplayArea)(int32_t x, int32_t y);
    void (*DisplayHorizontalRange)(int32_t x1, int32_t x2);
    void (*DisplayVerticalRange)(int32_t y1, int32_t y2);
    void (*SetDisplayMode)(uint32_t mode);
    /// Frame interpolation's hook for every word copied into the GPU queue:
    /// `source` is the word in game memory, `copy` its queue entry.
    void (*CopyInterpolationPacket)(const void *source, void *copy);
    /// The video end of a vblank. mode 0: present and pace one frame; mode 1:
    /// time since the last presented frame in 64 us units (16 bits); mode < 0:
    /// the vblank counter.
    int (*VideoVSync)(int mode);
    /// Starts the audio output once: 0, or -1 when it cannot.
    int (*AudioInit)(void);
    /// The recursive audio lock around everything the audio thread touches.
    /// Any thread.
    void (*AudioLock)(void);
    void (*AudioUnlock)(void);
    /// Starts host pad input.
    void (*PadInit)(void);
    /// Reads the host pads and hands one frame per port to Lumo_PadsSet.
    void (*PadsPoll)(void);
};

/// Binds the platform's table; null unbinds. Made once at start, before any
/// other Lumo call and before Lumo starts its threads.
void Lumo_SetPlatformOps(const LumoPlatformOps *ops);
/// The bound table. Unbound, the renderer slot hands out a table of the same
/// kind, and every operation logs one error naming itself the first time it
/// is called, then fails: -1 from those that return int (VideoVSync,
/// AudioInit, SetHorizontalGrid, PushPrim, ExequeSync), nothing done by the
/// others (StoreImage leaves the buffer as it is). Never null. Any thread.
const LumoPlatformOps *Lumo_Platform(void);
