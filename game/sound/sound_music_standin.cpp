// STAND-IN for music sequence loading and the room pack's sound effects: no
// sequence or room sound table is read yet, so every load reports no slot
// (nothing is started) and every effect is missing (-1).
#include "game/sound/sound_music.h"

int CdRom_SeekToTrack(int, int, int, int *slot, int)
{
    *slot = -1;
    return 0;
}

const uint8_t *Orvo_SequenceBuffer(int)
{
    return nullptr;
}

int Orvo_SendTableCommand(int, uint32_t, uint32_t, uint32_t)
{
    return -1;
}

int Asset_Find08w(int, int, int32_t, int32_t, int32_t)
{
    return -1;
}
