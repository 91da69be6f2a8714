// The GPU backend's drawing state, its vertex batch and the operations its
// sources share. Game thread only; nothing here is locked.
#pragma once

#include "lumo/libgpu.h"
#include "platform/renderers/gpu/gpu_vertex.h"

#include <cstdint>

/// The drawing state the state operations keep; the batch shares the offset
/// and the clip rectangle, so those flush before they change.
struct GpuBackendState {
    uint32_t texture_page;   // 9 bits of the last E1
    bool dither;             // bit 9 of the last E1
    uint32_t texture_window; // AND u, AND v, OR u, OR v in bytes 0..3
    int32_t area_x0, area_y0, area_x1, area_y1;
    int32_t clip_x, clip_y, clip_w, clip_h; // the scissor of every batch
    uint32_t offset_x, offset_y;            // 10 and 9 bits
    uint16_t vertex_count;
    int32_t index_count;
    bool textured;                              // the batch holds a textured primitive
    bool hd_cells;                              // a vertex of the batch draws from an HD cell
    const uint64_t *packet;                     // the primitive being translated
    uint32_t interpolated;                      // primitives interpolated this frame
    int32_t dirty_x, dirty_y, dirty_w, dirty_h; // drawn since the texture copy was refreshed
};
extern GpuBackendState g_GpuState;

/// The batch: vertices, triangle-list indices and the in-between copies.
extern GpuVertex g_GpuVertices[GPU_BATCH_VERTICES];
extern uint16_t g_GpuIndices[GPU_BATCH_INDICES];
extern GpuVertex g_GpuInterpolated[GPU_BATCH_VERTICES];

/// What the backend asked of the GPU, so tests can tell "no GPU work" from
/// some without timing anything.
struct GpuWorkCounters {
    uint64_t draws;        // indexed draws and fills
    uint64_t copies;       // texture-to-texture copies and blits
    uint64_t uploads;      // buffer and texture uploads
    uint64_t downloads;    // texture read-backs
    uint64_t groups;       // semi-transparent groups, one blend snapshot each
    uint64_t sprite_draws; // draws with a sprite program
};
extern GpuWorkCounters g_GpuWork;

/// The one-shot sprite atlas selection a 16x16 sprite consumes.
struct GpuAtlasSelection {
    int atlas; // -1 none
    int cell;
    int mode; // 0 none, 1 or 2 selection modes
    int first_cell;
    int flags; // bit 0 translucent, bit 1 matted
};

// State operations (gpu_state.cpp).
void Draw_SetTexpageMode(const uint16_t *value);
void Draw_SetTextureWindow(uint32_t mask_x, uint32_t mask_y, uint32_t offset_x, uint32_t offset_y);
void Draw_SetAreaStart(int32_t x, int32_t y);
void Draw_SetAreaEnd(int32_t x, int32_t y);
void Draw_SetOffset(int32_t x, int32_t y);
void Draw_SetMask(int set, int check);
void Draw_ResetBuffer(void);
/// Commits `count` vertices and `index_count` indices written at the write
/// position, preparing their in-between copies.
void Draw_EnqueueBuffer(int count, int index_count);
/// The drawing state as the program starts (tests).
void GpuState_Reset(void);
/// The widescreen area condition: widening and scissor apply.
bool GpuState_WidescreenArea(void);
/// The horizontal shift of the picture slot holding the area's start y, and
/// that slot (-1 none).
int GpuState_PictureSlot(void);

// Primitive translation (gpu_prim.cpp).
int Draw_PushPrim(const uint64_t *words, int count);
/// The translation alone, without starting the platform (tests).
int GpuPrim_Translate(const uint64_t *words, int count);
/// Sets the one-shot selection the next primitive consumes.
void GpuPrim_SelectAtlas(const GpuAtlasSelection &selection);

// Flush (gpu_flush.cpp).
void Draw_FlushBuffer(void);
enum GpuPassKind {
    GPU_PASS_NATIVE_BESIDE_SCALED, // the native pass while a scaled target exists
    GPU_PASS_SCALED,               // the scaled pass, or the native one alone
    GPU_PASS_IN_BETWEEN,
};
/// The widescreen view centre x and field shift a pass draws with, from the
/// display, the drawing area and the picture slot holding its start y; `s`
/// is the pass's scale.
void GpuFlush_PassShift(GpuPassKind kind, uint32_t s, float *c, float *dx, float *dy);

// Transfers and the native mirror (gpu_transfer.cpp).
void Draw_ClearImage(const Rect *rect, uint8_t r, uint8_t g, uint8_t b);
void Draw_LoadImage(const Rect *rect, const uint16_t *pixels);
void Draw_StoreImage(const Rect *rect, uint16_t *pixels);
void Draw_MoveImage(const Rect *rect, int32_t dst_x, int32_t dst_y);
void MarkVramDirty(int32_t x, int32_t y, int32_t w, int32_t h);
void SyncNativeVramToScaled(int32_t x, int32_t y, int32_t w, int32_t h);
void ConvertRgb5551ToRgba8888(const uint16_t *pixels, uint8_t *out, int count);
void ConvertRgba8888ToRgb5551(const uint8_t *pixels, uint16_t *out, int count);
/// Reads a rectangle of the native target as RGBA bytes: 1, or 0 on failure.
int GpuTransfer_DownloadRgba(int x, int y, int w, int h, unsigned char *out);
/// Copies the uploads that nothing showed into the scaled targets (the
/// whole-VRAM view is about to show them).
void GpuTransfer_SyncHidden(void);
/// Forgets every known mirror word (platform stop, tests).
void GpuTransfer_ForgetMirror(void);
