// STAND-IN for music sequence loading and the room pack's sound effects: no
// sequence or room sound table is read yet, so a load reports the slot the
// tests chose (none by default: nothing is started) after the busy calls
// they asked for, and every effect is missing (-1).
#include "game/sound/sound_music.h"
#include "game/sound/sound_music_standin.h"

int g_SeqLoadStandinBusyCalls = 0;
int g_SeqLoadStandinSlot = -1;

int CdRom_SeekToTrack(int, int, int, int *slot, int)
{
    if (g_SeqLoadStandinBusyCalls > 0) {
        --g_SeqLoadStandinBusyCalls;
        return 1;
    }
    *slot = g_SeqLoadStandinSlot;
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
