// The platform table the core calls through, and the table that answers
// until the platform binds its own: a program that forgot the bind gets one
// clear error per operation instead of a crash.
#include "lumo/lumo_platform_ops.h"
#include "lumo/lumo_log.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace
{

// A slot's name, carried as a template argument.
template <size_t N> struct SlotName {
    char text[N];
    constexpr SlotName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// The unbound operation for one slot of type R (*)(A...): the first call logs
// the slot's name, every call fails with -1 (or does nothing).
template <SlotName Name, typename Fn> struct Refuse;
template <SlotName Name, typename R, typename... A> struct Refuse<Name, R (*)(A...)> {
    static R Call(A...)
    {
        static std::atomic<bool> s_reported{false};
        if (!s_reported.exchange(true))
            LUMO_LOGE("no platform bound for %s: the program must call Lumo_PlatformBind at start",
                      Name.text);
        if constexpr (!std::is_void_v<R>) return R(-1);
    }
};

#define UNBOUND(Table, slot) Refuse<#slot, decltype(Table::slot)>::Call

const RendererOps s_unbound_renderer = {
    UNBOUND(RendererOps, Reset),
    UNBOUND(RendererOps, SetTexpageMode),
    UNBOUND(RendererOps, SetTextureWindow),
    UNBOUND(RendererOps, SetAreaStart),
    UNBOUND(RendererOps, SetAreaEnd),
    UNBOUND(RendererOps, SetOffset),
    UNBOUND(RendererOps, SetHorizontalGrid),
    UNBOUND(RendererOps, SetMask),
    UNBOUND(RendererOps, ClearImage),
    UNBOUND(RendererOps, LoadImage),
    UNBOUND(RendererOps, StoreImage),
    UNBOUND(RendererOps, MoveImage),
    UNBOUND(RendererOps, ResetBuffer),
    UNBOUND(RendererOps, FlushBuffer),
    UNBOUND(RendererOps, PushPrim),
    UNBOUND(RendererOps, ExequeSync),
};

// The renderer slot itself succeeds: its operations report and fail.
const RendererOps *UnboundRenderer(void)
{
    return &s_unbound_renderer;
}

const LumoPlatformOps s_unbound = {
    UnboundRenderer,
    UNBOUND(LumoPlatformOps, DisplayReset),
    UNBOUND(LumoPlatformOps, DisplayEnable),
    UNBOUND(LumoPlatformOps, DisplayArea),
    UNBOUND(LumoPlatformOps, DisplayHorizontalRange),
    UNBOUND(LumoPlatformOps, DisplayVerticalRange),
    UNBOUND(LumoPlatformOps, SetDisplayMode),
    UNBOUND(LumoPlatformOps, CopyInterpolationPacket),
    UNBOUND(LumoPlatformOps, VideoVSync),
    UNBOUND(LumoPlatformOps, AudioInit),
    UNBOUND(LumoPlatformOps, AudioLock),
    UNBOUND(LumoPlatformOps, AudioUnlock),
    UNBOUND(LumoPlatformOps, PadInit),
    UNBOUND(LumoPlatformOps, PadsPoll),
};

#undef UNBOUND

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
