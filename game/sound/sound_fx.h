// Game-side sound effects: sound entries of a pack found by id (shared
// copies that live for the run), the pan and volume of a world point, the
// calls that play an entry at a point, and the registered entries. Game
// thread.
#pragma once

#include <cstddef>
#include <cstdint>

/// The shared copy of sound entry `id` of `pack` (list 11), or null when the
/// pack has none, the entry is 7 bytes or less or lies outside the pack, or
/// memory runs out. Its bounds are those of the room pack or the common
/// sound pack; any other pack goes through Asset_FindSoundEntry.
const uint8_t *Asset_FindTable2CByU16Key(const uint8_t *pack, int id);
/// The same for a pack of `size` bytes.
const uint8_t *Asset_FindSoundEntry(const uint8_t *pack, size_t size, int id);
/// Number of distinct entries copied so far in the run.
size_t Asset_SoundCopyCount(void);
/// Frees every copy. Only for programs that look entries up without playing
/// them to the end (tests, fuzzing): no queued effect may still use a copy.
void Asset_ForgetSoundCopies(void);
/// Pan (0-255) and volume (0-127) of screen x `sx` at depth `depth` with the
/// game state's positional limits.
void Orvo_PanVolume(int32_t sx, int32_t depth, int *pan, int *volume);
/// Writes the pan and volume of a world point (x, y, z); 0.
int Orvo_Calc3DPan(const int16_t point[3], int *pan, int *volume);
/// Plays room-pack entry `id` at the point: the effect handle, or -1.
int Asset_Find08w(int id, int flags, int32_t x, int32_t y, int32_t z);
/// The same with the common sound pack.
int Asset_Find08Alt(int id, int flags, int32_t x, int32_t y, int32_t z);
/// Plays common-pack entries `id` and, when it exists, `id + 1` at the point;
/// the first one's result.
int Orvo_SendPositionalCmdStereo(int id, int flags, int32_t x, int32_t y, int32_t z);
/// Plays entry `id` of `pack` with the given pan and volume: handle or -1.
int Orvo_SendTableCommand(const uint8_t *pack, int id, uint32_t flags, uint32_t pan,
                          uint32_t volume);
/// Plays registered entry `n` (0-5) at the point while the weapon sound entry
/// byte is non-zero: the command's result, or 0 when disabled.
int Orvo_SetPos3D(int n, int flags, int32_t x, int32_t y, int32_t z);
