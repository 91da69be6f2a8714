// Script opcodes of battles, menus, items, saves, timers, scene changes and
// movies that other modules call directly.
#pragma once

#include <cstdint>

/// Bit per music slot (1, 2) started while an in-game movie played. Game thread.
extern uint8_t g_MovieMusicSlots;
/// The CD volume byte of the sound opcode's CD mix (127 at start). Game thread.
extern uint8_t g_ScriptCdVolume;
/// Stops the music an in-game movie started and clears its slots.
void Script_StopMovieMusic(void);
/// The go-to-scene operation (opcode 49): reads the little-endian scene token
/// at `cursor`, makes it the requested scene and asks for the scene change;
/// the title token resets the game instead (story stage 2000 is set to 0).
void Script_EncodeBarcode(const uint8_t *cursor);
