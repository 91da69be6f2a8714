// Music sequences as the field scripts and the battle switch ask for them:
// finding a music id in the room pack, loading its sample bank, placing its
// sequence in one of the two sequence buffers, and the two music slots that
// remember what is resident. Game thread.
#pragma once

#include "game/sound/sound_fx.h"

#include <cstdint>

/// Sample bank entry of the music found by the last search (-1 none).
extern int16_t g_CdTrackBank;
/// The room pack's music record found by the last search, or null.
extern const uint8_t *g_CdTrackRecord;

/// Loads (`load` non-zero) or releases (0) music `music` for sequence buffer
/// `buffer` (1 when non-zero, else 0); the slot result goes to `*slot`: 0 or
/// 1, -1 when nothing was found or the sequence could not be placed, -2 when
/// the music is already resident and registered. Bit 0 of `flags` makes the
/// whole load run in this call. 1 while busy, else 0.
int CdRom_SeekToTrack(int music, int load, int buffer, int *slot, int flags);
/// The sequence block of sequence buffer 0 or 1.
const uint8_t *Orvo_SequenceBuffer(int buffer);
/// Slot 0 or 1 gets `key`, `value` and the fade-in `volume` and is marked in
/// use (GameFlags 0x40 or 0x80). 0.
int CdRom_RegisterAudioSlot(int slot, int key, int value, int volume);
/// The value of the slot holding `key` (slot 0 first), else -1.
int CdRom_GetAudioSlotByKey(int key);
/// 0 or 1 for the slot holding `key` (slot 0 first), else -1.
int CdRom_FindAudioSlotIndex(int key);
/// Forgets both slots, clears GameFlags 0x10-0x80 and stops all sound.
void Orvo_ResetPositionalState(void);
