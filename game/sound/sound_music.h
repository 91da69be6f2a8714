// Music sequences and placed sound effects as the field scripts ask for
// them: sequence loading into the two sequence buffers, room-pack sound
// effects and effects placed in the scene.
#pragma once

#include <cstdint>

/// Loads music `music` (when `load`) into sequence buffer `buffer` and
/// reports the music slot through `slot` (-1 or -2: nothing to start); 1
/// while busy, else 0. `fresh` is 1 when the slot's previous music is not
/// kept.
int CdRom_SeekToTrack(int music, int load, int buffer, int *slot, int fresh);
/// The sequence block of sequence buffer 0 or 1.
const uint8_t *Orvo_SequenceBuffer(int buffer);
/// Plays sound effect entry `id` of the room pack (command 0x24): its
/// handle, or -1 when the pack has no such entry.
int Orvo_SendTableCommand(int id, uint32_t mask, uint32_t pan, uint32_t volume);
/// Plays room sound `id` placed at the point (x, y, z) in the scene: its
/// handle, or -1.
int Asset_Find08w(int id, int flags, int32_t x, int32_t y, int32_t z);
