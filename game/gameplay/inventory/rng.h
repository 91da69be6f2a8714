// The game's random bytes: one lagged-XOR generator (lags 521 and 32) over a
// table of 521 bytes, seeded from the game clock at menu start-up.
#pragma once

#include <cstdint>

enum { RNG_TABLE_BYTES = 521 };

/// The generator's table t[0..520]. Game thread.
extern uint8_t g_ItemDropRngTable[RNG_TABLE_BYTES];
/// The index of the byte returned last; 520 makes the next draw refill the
/// table first. Game thread.
extern int32_t g_ItemDropRngIndex;

/// The next random byte, 0..255. Game thread.
int RandomByte(void);
/// The same generator as RandomByte, drawn by the rooms' particle emitters.
int Inv_ScrambleGrid(void);
