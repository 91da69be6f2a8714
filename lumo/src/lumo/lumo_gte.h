// Lumo's GTE register interface: game code that drove the coprocessor with
// inline instructions calls these instead. Game thread only; no locks.
#pragma once

#include <cstdint>

/// Writes data register `reg` (0..31; others ignored). Writing 30 (LZCS) also sets LZCR.
void Lumo_GteDataWrite(int reg, int32_t value);
/// Reads data register `reg` (0..31; others read 0).
int32_t Lumo_GteDataRead(int reg);
/// Writes control register `reg` (0..31; others ignored).
void Lumo_GteCtrlWrite(int reg, int32_t value);
/// Reads control register `reg` (0..31; others read 0).
int32_t Lumo_GteCtrlRead(int reg);
/// Runs the command whose opcode is cmd & 0x3F; the whole word reaches its handler.
void Lumo_GteCommand(uint32_t cmd);
/// Stores data register `reg` at `dst` (a 32-bit word) and keeps the precise
/// vertex of an SXY register with that address (or drops a stale one).
void Lumo_GteStoreSxyTo(int reg, void *dst);
/// RTPS with sf = 1, lm = 0 (the general handler's result for that case).
void Lumo_GteRtps(void);
/// RTPT with sf = 1, lm = 0.
void Lumo_GteRtpt(void);
