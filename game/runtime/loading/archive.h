// The game archive on the disc: the tables the host copies out of the game's
// executable, and whole-entry reads that check the entry against the buffer
// it goes into and give up after a bounded number of tries.
#pragma once

#include <cstddef>
#include <cstdint>

/// A room's sectors: first sector (archive-relative) and three part counts.
struct RoomSectorEntry {
    uint32_t first_sector;
    uint32_t counts; // bits 0-7 part 1, 8-19 part 2, 20-31 part 3
};

enum { ARCHIVE_ENTRIES = 80, ARCHIVE_READ_TRIES = 8 };

/// Sector offsets of the 80 archive entries (entry k: t[k] to t[k+1] - 1). Filled by the host.
extern uint16_t g_VqImageSectorTable[ARCHIVE_ENTRIES + 1];
/// The 450 rooms' sectors. Filled by the host.
extern RoomSectorEntry g_RoomSectorTable[450];
/// The sound archive directory. Filled by the host.
extern uint8_t g_SceneSectorDirectory[506];

/// Sector count of entry `entry`, or -1 when the entry is out of range, its
/// offsets fall or its start plus the archive's first sector overflows 32 bits.
int Archive_EntrySectors(int entry);
/// Reads entry `entry` into `buffer` of `capacity` bytes and acknowledges it.
/// Returns the bytes read (sectors x 2048), -1 when the entry does not fit
/// the buffer or the read cannot start, -2 when the read or its poll failed.
/// With `tries` above 1 a failed read is started again up to that many times.
long Archive_ReadEntry(int entry, void *buffer, size_t capacity, int tries);
