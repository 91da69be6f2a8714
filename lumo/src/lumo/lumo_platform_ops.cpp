// The platform table the core calls through, and the table that answers
// until the platform binds its own: a program that forgot the bind gets one
// clear error per operation instead of a crash.
#include "lumo/lumo_platform_ops.h"
#include "lumo/lumo_log.h"

#include <atomic>

namespace
{

// Logs the first call of the enclosing unbound operation, under its own name.
#define LUMO_UNBOUND()                                                                             \
    do {                                                                                           \
        static std::atomic<bool> s_reported{false};                                                \
        if (!s_reported.exchange(true))                                                            \
            LUMO_LOGE("no platform bound: the program must call Lumo_PlatformBind at start");      \
    } while (0)

void Unbound_Reset(void)
{
    LUMO_UNBOUND();
}
void Unbound_SetTexpageMode(const uint16_t *)
{
    LUMO_UNBOUND();
}
void Unbound_SetTextureWindow(uint32_t, uint32_t, uint32_t, uint32_t)
{
    LUMO_UNBOUND();
}
void Unbound_SetAreaStart(int32_t, int32_t)
{
    LUMO_UNBOUND();
}
void Unbound_SetAreaEnd(int32_t, int32_t)
{
    LUMO_UNBOUND();
}
void Unbound_SetOffset(int32_t, int32_t)
{
    LUMO_UNBOUND();
}
int Unbound_SetHorizontalGrid(uint32_t, uint32_t)
{
    LUMO_UNBOUND();
    return -1;
}
void Unbound_SetMask(int, int)
{
    LUMO_UNBOUND();
}
void Unbound_ClearImage(const Rect *, uint8_t, uint8_t, uint8_t)
{
    LUMO_UNBOUND();
}
void Unbound_LoadImage(const Rect *, const uint16_t *)
{
    LUMO_UNBOUND();
}
void Unbound_StoreImage(const Rect *, uint16_t *)
{
    LUMO_UNBOUND();
}
void Unbound_MoveImage(const Rect *, int32_t, int32_t)
{
    LUMO_UNBOUND();
}
void Unbound_ResetBuffer(void)
{
    LUMO_UNBOUND();
}
void Unbound_FlushBuffer(void)
{
    LUMO_UNBOUND();
}
int Unbound_PushPrim(const uint64_t *, int)
{
    LUMO_UNBOUND();
    return -1;
}
int Unbound_ExequeSync(void)
{
    LUMO_UNBOUND();
    return -1;
}

const RendererOps s_unbound_renderer = RENDERER_OPS_TABLE(Unbound_);

const RendererOps *Unbound_Renderer(void)
{
    return &s_unbound_renderer;
}
void Unbound_DisplayReset(void)
{
    LUMO_UNBOUND();
}
void Unbound_DisplayEnable(int)
{
    LUMO_UNBOUND();
}
void Unbound_DisplayArea(int32_t, int32_t)
{
    LUMO_UNBOUND();
}
void Unbound_DisplayHorizontalRange(int32_t, int32_t)
{
    LUMO_UNBOUND();
}
void Unbound_DisplayVerticalRange(int32_t, int32_t)
{
    LUMO_UNBOUND();
}
void Unbound_SetDisplayMode(uint32_t)
{
    LUMO_UNBOUND();
}
void Unbound_CopyInterpolationPacket(const void *, void *)
{
    LUMO_UNBOUND();
}
int Unbound_VideoVSync(int)
{
    LUMO_UNBOUND();
    return -1;
}
int Unbound_AudioInit(void)
{
    LUMO_UNBOUND();
    return -1;
}
void Unbound_AudioLock(void)
{
    LUMO_UNBOUND();
}
void Unbound_AudioUnlock(void)
{
    LUMO_UNBOUND();
}
void Unbound_PadInit(void)
{
    LUMO_UNBOUND();
}
void Unbound_PadsPoll(void)
{
    LUMO_UNBOUND();
}

const LumoPlatformOps s_unbound = {
    Unbound_Renderer,
    Unbound_DisplayReset,
    Unbound_DisplayEnable,
    Unbound_DisplayArea,
    Unbound_DisplayHorizontalRange,
    Unbound_DisplayVerticalRange,
    Unbound_SetDisplayMode,
    Unbound_CopyInterpolationPacket,
    Unbound_VideoVSync,
    Unbound_AudioInit,
    Unbound_AudioLock,
    Unbound_AudioUnlock,
    Unbound_PadInit,
    Unbound_PadsPoll,
};

std::atomic<const LumoPlatformOps *> s_bound{nullptr};

} // namespace

void Lumo_SetPlatformOps(const LumoPlatformOps *ops)
{
    s_bound.store(ops, std::memory_order_release);
}

const LumoPlatformOps *Lumo_Platform(void)
{
    const LumoPlatformOps *ops = s_bound.load(std::memory_order_acquire);
    return ops ? ops : &s_unbound;
}
