// Input reading and ordering-table checks shared by the effect drawing fuzz
// targets: values taken from the front of the input (zeros once it runs
// out), and the check that every linked packet lies inside the buffer.
#pragma once

#include "game/effects/fx_prim.h"
#include "lumo/libgpu.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fxfuzz
{

inline const uint8_t *g_in;
inline size_t g_left;

inline void Start(const uint8_t *data, size_t size)
{
    g_in = data;
    g_left = size;
}

inline uint8_t Byte(void)
{
    if (!g_left) return 0;
    --g_left;
    return *g_in++;
}

inline int16_t S16(void)
{
    const int lo = Byte();
    return int16_t(lo | Byte() << 8);
}

inline int32_t S32(void)
{
    const uint32_t lo = uint16_t(S16());
    return int32_t(lo | uint32_t(uint16_t(S16())) << 16);
}

/// Small values most of the time so that elements land on screen; any
/// 32-bit value now and then.
inline int32_t Arg(void)
{
    const uint8_t kind = Byte();
    if (kind < 200) return S16();
    return S32();
}

/// An empty ordering table: every entry links to the one below.
inline void ClearTable(PrimTag *t)
{
    for (int i = FIELDFX_OT_ENTRIES - 1; i > 0; --i)
        t[i] = PrimTag{reinterpret_cast<uint64_t>(&t[i - 1]), 0};
    t[0] = PrimTag{LUMO_GPU_CHAIN_END, 0};
}

/// Aborts unless the packet offset is inside the buffer and every packet
/// of the chain lies inside `base` below the offset.
inline void CheckChain(const PrimTag *ot, const uint8_t *base, uint32_t offset)
{
    if (offset > FIELDFX_PACKET_BYTES) std::abort();
    const uint8_t *end = base + offset;
    uint64_t at = reinterpret_cast<uint64_t>(&ot[FIELDFX_OT_ENTRIES - 1]);
    for (int guard = 0; at != LUMO_GPU_CHAIN_END; ++guard) {
        if (guard > FIELDFX_OT_ENTRIES + FIELDFX_PACKET_BYTES / 24) std::abort();
        const auto *tag = reinterpret_cast<const PrimTag *>(at);
        if (!(tag >= ot && tag < ot + FIELDFX_OT_ENTRIES)) {
            const auto *p = reinterpret_cast<const uint8_t *>(tag);
            if (p < base || p + sizeof(PrimTag) + 4 * tag->length > end) std::abort();
        }
        at = tag->next;
    }
}

} // namespace fxfuzz
