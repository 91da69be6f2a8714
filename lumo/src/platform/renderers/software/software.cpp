// Software rasteriser: its state operations and its renderer table.
#include "platform/renderers/software/software.h"

#include <cstring>

// Keeps the pixel memory and drawing state of the rasteriser, along with the small operations that
// change them. The setters store values in the form the drawing code reads, so a change affects
// later primitives and leaves drawn pixels alone. The one-shot sprite selection lives outside that
// state: one call sets it and the next primitive takes it.
uint16_t g_SoftVram[SOFT_VRAM_WIDTH * SOFT_VRAM_HEIGHT];
SoftwareRasterizerState g_SoftState = {
    0, false, 0xFF, 0xFF, 0, 0, 0, 0, 1023, 511, 0, 0, 1, 1, false, false,
};

const RendererOps software_rasterizer = RENDERER_OPS_TABLE(Software_);

// Leaves VRAM, the texture window, dithering and the grid as they are; SoftwareRasterizer_Reset
// calls this and then covers those too.
void Software_Reset(void)
{
    g_SoftState.set_mask = false;
    g_SoftState.check_mask = false;
    g_SoftState.texture_page = 0;
    g_SoftState.area_x0 = 0;
    g_SoftState.area_y0 = 0;
    g_SoftState.area_x1 = 1023;
    g_SoftState.area_y1 = 511;
    g_SoftState.offset_x = 0;
    g_SoftState.offset_y = 0;
}

void SoftwareRasterizer_Reset(void)
{
    std::memset(g_SoftVram, 0, sizeof g_SoftVram);
    Software_Reset();
    g_SoftState.grid_multiplier = 1;
    g_SoftState.grid_divisor = 1;
    g_SoftState.window_and_x = 0xFF;
    g_SoftState.window_and_y = 0xFF;
    g_SoftState.window_or_x = 0;
    g_SoftState.window_or_y = 0;
    g_SoftState.dither = false;
}

void Software_SetTexpageMode(const uint16_t *value)
{
    g_SoftState.texture_page = *value & 0x1FFu;
    g_SoftState.dither = (*value >> 9) & 1u;
}

void Software_SetTextureWindow(uint32_t mask_x, uint32_t mask_y, uint32_t offset_x,
                               uint32_t offset_y)
{
    // Masks and offsets count in units of 8 texels, and offset bits outside the mask are dropped.
    // With mask 2 and offset 3, the AND value is 0xEF and the OR value is 16.
    g_SoftState.window_and_x = static_cast<uint8_t>(~(mask_x << 3));
    g_SoftState.window_and_y = static_cast<uint8_t>(~(mask_y << 3));
    g_SoftState.window_or_x = static_cast<uint8_t>((offset_x & mask_x) << 3);
    g_SoftState.window_or_y = static_cast<uint8_t>((offset_y & mask_y) << 3);
}

void Software_SetAreaStart(int32_t x, int32_t y)
{
    g_SoftState.area_x0 = x;
    g_SoftState.area_y0 = y;
}

void Software_SetAreaEnd(int32_t x, int32_t y)
{
    // The corner is stored as given; triangles and rectangles limit it to VRAM when they clip.
    g_SoftState.area_x1 = x;
    g_SoftState.area_y1 = y;
}

static int32_t SignExtend11(int32_t v)
{
    // Bits above the eleventh are ignored: 0x3FF gives 1023, 0x400 gives -1024 and 0x7FF gives -1.
    v &= 0x7FF;
    return (v & 0x400) ? v - 0x800 : v;
}

void Software_SetOffset(int32_t x, int32_t y)
{
    g_SoftState.offset_x = SignExtend11(x);
    g_SoftState.offset_y = SignExtend11(y);
}

int Software_SetHorizontalGrid(uint32_t divisor, uint32_t multiplier)
{
    if (divisor == 0 || multiplier == 0) return -1;
    g_SoftState.grid_divisor = divisor;
    g_SoftState.grid_multiplier = multiplier;
    return 0;
}

void Software_SetMask(int set, int check)
{
    g_SoftState.set_mask = set != 0;
    g_SoftState.check_mask = check != 0;
}

// The rasteriser draws at once; there is no batch to reset or flush.
void Software_ResetBuffer(void) {}
void Software_FlushBuffer(void) {}
int Software_ExequeSync(void)
{
    return 0;
}

static int s_select_mode; // one-shot, consumed by the next primitive

void SoftwareRasterizer_SelectSprite(int mode)
{
    s_select_mode = mode;
}

int SoftwareRasterizer_TakeSelection(void)
{
    // Reading also clears, so a selection reaches one primitive at most, whatever kind that is.
    const int mode = s_select_mode;
    s_select_mode = 0;
    return mode;
}

void SoftwareRasterizer_SetMaterialSampler(const void *) {}
void SoftwareRasterizer_InvalidateMaterial(void) {}
void SoftwareRasterizer_Reject2x(void) {}
void SoftwareRasterizer_FreeGeometry(void) {}
void SoftwareRasterizer_MaterialCoverage(uint64_t *a, uint64_t *b)
{
    if (a) *a = 0;
    if (b) *b = 0;
}
