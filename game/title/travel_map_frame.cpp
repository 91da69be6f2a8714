/*
 * Holds both frame records and hands out packet bytes in order by advancing one frame's cursor.
 */
#include "game/title/travel_map_frame.h"

#include <cstring>

TravelMapFrame g_FxCommonFrames[2];
TravelMapFrame *g_FxCommonActiveBuffer = &g_FxCommonFrames[0];

uint8_t *TravelFrame_Take(TravelMapFrame *frame, uint32_t bytes)
{
    uint8_t *p = frame->cursor;
    std::memset(p, 0, bytes);
    frame->cursor += bytes;
    return p;
}
