// The travel map's two frame records: packet area, ordering table and the
// environments of each of the double-buffered frames.
#pragma once

#include "lumo/src/lumo/libgpu.h"

#include <cstdint>

/// One frame being built or shown.
struct TravelMapFrame {
    uint8_t *cursor; // next free byte of the packet area
    PrimTag *ot;     // 4096 ordering-table entries
    uint8_t *end;    // end of the packet area
    int32_t
        error; // 0; -1 packet area full; -2 ordering index out of range; -3 bad destination or path
    DrawEnv draw;
    DispEnv disp;
};

enum {
    TRAVEL_OT_ENTRIES = 4096,
    TRAVEL_PACKET_AREA = 144000,
    TRAVEL_ERROR_FULL = -1,
    TRAVEL_ERROR_RANGE = -2,
    TRAVEL_ERROR_STATE = -3,
};

/// The two frames and the one being built. Game thread.
extern TravelMapFrame g_FxCommonFrames[2];
extern TravelMapFrame *g_FxCommonActiveBuffer;

/// Room for `bytes` more packet bytes in `frame` (a null end has none).
inline bool TravelFrame_HasRoom(const TravelMapFrame *frame, uint32_t bytes)
{
    return frame->end && frame->cursor && frame->cursor <= frame->end &&
           uint64_t(frame->end - frame->cursor) >= bytes;
}

/// Takes `bytes` of packet space (checked by the caller) and zeroes it.
uint8_t *TravelFrame_Take(TravelMapFrame *frame, uint32_t bytes);
