// The GPU backend's state operations and the vertex batch. The texture page,
// window, CLUT and colours travel in every vertex, so changing them never
// ends a batch; the offset and the clip rectangle are shared by a batch and
// flush it before they change.
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/frame_interp_internal.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"

#include <cstring>

GpuBackendState g_GpuState;
GpuVertex g_GpuVertices[GPU_BATCH_VERTICES];
uint16_t g_GpuIndices[GPU_BATCH_INDICES];
GpuVertex g_GpuInterpolated[GPU_BATCH_VERTICES];
GpuWorkCounters g_GpuWork;

namespace
{
struct StartState {
    StartState() { GpuState_Reset(); }
} s_start;
} // namespace

void GpuState_Reset(void)
{
    g_GpuState = {};
    g_GpuState.texture_window = 0x0000FFFFu;
    g_GpuState.clip_w = 1024;
    g_GpuState.clip_h = 512;
}

void Draw_SetTexpageMode(const uint16_t *value)
{
    g_GpuState.texture_page = *value & 0x1FFu;
    g_GpuState.dither = (*value >> 9) & 1;
}

void Draw_SetTextureWindow(uint32_t mask_x, uint32_t mask_y, uint32_t offset_x, uint32_t offset_y)
{
    g_GpuState.texture_window = (((mask_x & 31) << 3) | ((mask_y & 31) << 11) |
                                 ((offset_x & mask_x & 31) << 19) | ((offset_y & mask_y) << 27)) ^
                                0xFFFFu;
}

void Draw_SetMask(int, int) {} // the texel's own bit is written; no mask test is made

void Draw_SetAreaStart(int32_t x, int32_t y)
{
    g_GpuState.area_x0 = x;
    g_GpuState.area_y0 = y;
}

void Draw_SetAreaEnd(int32_t x, int32_t y)
{
    GpuBackendState &s = g_GpuState;
    s.area_x1 = x;
    s.area_y1 = y;
    if (x < s.area_x0 || y < s.area_y0 || !g_Platform.window) return;
    if (!InitPlatform()) return;
    // The batch shares the clip: only a change ends it.
    const int32_t w = x - s.area_x0 + 1, h = y - s.area_y0 + 1;
    if (s.clip_x == s.area_x0 && s.clip_y == s.area_y0 && s.clip_w == w && s.clip_h == h) return;
    Draw_FlushBuffer();
    s.clip_x = s.area_x0;
    s.clip_y = s.area_y0;
    s.clip_w = w;
    s.clip_h = h;
}

void Draw_SetOffset(int32_t x, int32_t y)
{
    // The batch shares the offset: only a change ends it.
    const uint32_t ox = uint32_t(x) & 0x3FFu, oy = uint32_t(y) & 0x1FFu;
    if (ox == g_GpuState.offset_x && oy == g_GpuState.offset_y) return;
    Draw_FlushBuffer();
    g_GpuState.offset_x = ox;
    g_GpuState.offset_y = oy;
}

void Draw_ResetBuffer(void)
{
    g_GpuState.vertex_count = 0;
    g_GpuState.index_count = 0;
    g_GpuState.textured = false;
    g_GpuState.hd_cells = false;
}

bool GpuState_WidescreenArea(void)
{
    const GpuBackendState &s = g_GpuState;
    return g_Video.widescreen && !g_Display.rgb24 && g_Display.width > 0 && g_Display.height > 0 &&
           s.area_x0 >= g_Display.x && s.area_x1 < g_Display.x + g_Display.width &&
           s.area_y0 >= 0 && s.area_y1 < 2 * g_Display.height;
}

int GpuState_PictureSlot(void)
{
    for (int slot = 0; slot < 2; ++slot) {
        const WidescreenPicture &p = g_Video.pictures[slot];
        if (p.id >= 0 && g_GpuState.area_y0 >= p.id && g_GpuState.area_y0 < p.id + g_Display.height)
            return slot;
    }
    return -1;
}

void Draw_EnqueueBuffer(int count, int index_count)
{
    GpuBackendState &s = g_GpuState;
    const int n = s.vertex_count;
    std::memcpy(&g_GpuInterpolated[n], &g_GpuVertices[n], size_t(count) * sizeof(GpuVertex));
    const bool precise =
        (g_Video.geometry_applied || g_Video.effect_applied) && g_Video.physical_scale >= 2;
    for (int i = n; i < n + count; ++i) {
        GpuVertex &copy = g_GpuInterpolated[i];
        if (!precise || !(copy.texword & GPU_TEXWORD_POLYGON) || !(copy.pgxp[2] > 0.0f))
            copy.pgxp[2] = -1.0f;
    }
    FrameInterp_PairPrimitive(s.packet, &g_GpuInterpolated[n], count, precise);
    s.vertex_count = uint16_t(n + count);
    s.index_count += index_count;
}
