// The software rasteriser: the reference renderer drawing into a plain
// 1024x512 VRAM image by the console's pixel rules. Game thread only.
#pragma once

#include "platform/renderers/software/software_backend.h"

#include <cstdint>

constexpr int SOFT_VRAM_WIDTH = 1024, SOFT_VRAM_HEIGHT = 512;

struct SoftwareRasterizerState {
    uint32_t texture_page; // 9 bits: x base, y base, semi mode, colour depth
    bool dither;
    uint8_t window_and_x, window_and_y, window_or_x, window_or_y;
    int32_t area_x0, area_y0, area_x1, area_y1; // inclusive
    int32_t offset_x, offset_y;
    uint32_t grid_multiplier, grid_divisor;
    bool set_mask, check_mask;
};

/// One vertex handed to RasterTriangle: VRAM position (offset added),
/// texture coordinates 0..255 and 8-bit colours.
struct RasterVertex {
    int32_t x, y, u, v, r, g, b;
};

extern uint16_t g_SoftVram[SOFT_VRAM_WIDTH * SOFT_VRAM_HEIGHT];
extern SoftwareRasterizerState g_SoftState;

void Software_Reset(void);
void Software_SetTexpageMode(const uint16_t *value);
void Software_SetTextureWindow(uint32_t mask_x, uint32_t mask_y, uint32_t offset_x,
                               uint32_t offset_y);
void Software_SetAreaStart(int32_t x, int32_t y);
void Software_SetAreaEnd(int32_t x, int32_t y);
void Software_SetOffset(int32_t x, int32_t y);
/// -1 (nothing changes) when either value is 0, else 0.
int Software_SetHorizontalGrid(uint32_t divisor, uint32_t multiplier);
void Software_SetMask(int set, int check);
void Software_ClearImage(const Rect *rect, uint8_t red, uint8_t green, uint8_t blue);
void Software_LoadImage(const Rect *rect, const uint16_t *pixels);
void Software_StoreImage(const Rect *rect, uint16_t *pixels);
void Software_MoveImage(const Rect *rect, int32_t dst_x, int32_t dst_y);
void Software_ResetBuffer(void);
void Software_FlushBuffer(void);
int Software_PushPrim(const uint64_t *words, int count);
int Software_ExequeSync(void);

/// Zeroes VRAM and puts every state field back to its start value.
void SoftwareRasterizer_Reset(void);
/// Reads a rectangle inside VRAM as RGBA8888 bytes; 1.
int SoftwareRasterizer_DownloadRgba(int x, int y, int w, int h, unsigned char *out);

/// Draws one triangle; V1 and V2 may be exchanged in place. `extra` holds the
/// CLUT in bits 0-15 and the line flag in bits 16-23.
void RasterTriangle(RasterVertex *v0, RasterVertex *v1, RasterVertex *v2, bool textured, bool raw,
                    bool semi, bool gouraud, uint32_t texture_page, uint32_t extra);
// Material and geometry calls the platform makes; nothing to do in this renderer.
void SoftwareRasterizer_SetMaterialSampler(const void *sampler);
void SoftwareRasterizer_InvalidateMaterial(void);
void SoftwareRasterizer_Reject2x(void);
void SoftwareRasterizer_FreeGeometry(void);
void SoftwareRasterizer_MaterialCoverage(uint64_t *a, uint64_t *b);
/// Sets the selection mode the next primitive consumes (an HD atlas select
/// command before a sprite): under mode 1 a 16x16 textured sprite is not
/// drawn, since only the GPU renderer has its HD picture. 0 clears it.
void SoftwareRasterizer_SelectSprite(int mode);
/// The selection mode, cleared as it is read.
int SoftwareRasterizer_TakeSelection(void);
