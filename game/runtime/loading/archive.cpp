// Archive entries and whole-entry reads.
#include "game/runtime/loading/archive.h"

#include "game/runtime/game_state.h"
#include "game/runtime/loading/game_disc.h"

// Turns archive entry numbers into disc sectors and reads whole entries. Archive_ReadEntry takes
// its size from Archive_EntrySectors, and both need the sector table and archive_lba filled
// beforehand.
uint16_t g_VqImageSectorTable[ARCHIVE_ENTRIES + 1];
RoomSectorEntry g_RoomSectorTable[450];
uint8_t g_SceneSectorDirectory[506];

int Archive_EntrySectors(int entry)
{
    if (entry < 0 || entry >= ARCHIVE_ENTRIES) return -1;
    // The table's extra last element gives entry 79 its end.
    const uint32_t first = g_VqImageSectorTable[entry], next = g_VqImageSectorTable[entry + 1];
    if (next < first || uint64_t(g_GameState.archive_lba) + first > UINT32_MAX) return -1;
    return int(next - first);
}

long Archive_ReadEntry(int entry, void *buffer, size_t capacity, int tries)
{
    const int sectors = Archive_EntrySectors(entry);
    if (sectors < 0 || !buffer || size_t(sectors) * 2048 > capacity) return -1;
    const uint32_t start = g_GameState.archive_lba + g_VqImageSectorTable[entry];
    int code = -1;
    for (int attempt = 0; attempt < (tries > 1 ? tries : 1); ++attempt) {
        const int rc = CdRom_ReadSectorsFromLba(start, buffer, uint32_t(sectors));
        // Polled even when the read reported failure; success needs both results.
        const int poll = CdRom_PollReady();
        if (rc == 1 && poll == 0) return long(sectors) * 2048;
        // The last attempt decides the code returned.
        code = rc < 0 ? -1 : -2;
    }
    return code;
}
