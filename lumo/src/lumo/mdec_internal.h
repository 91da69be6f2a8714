// MDEC block decoding steps, apart for tests.
#pragma once

#include <cstdint>

/// Zig-zag scan: coefficient k goes to raster position g_mdec_scan[k].
extern const uint8_t g_mdec_scan[64];

/// Reads one block's coefficients (before the transform) from the 16-bit
/// stream at *cursor: 1 read, 0 no block left, -1 data ran out mid-block.
int Mdec_ReadBlock(const uint8_t **cursor, const uint8_t *end, int32_t block[64],
                   const uint8_t table[64]);
/// Inverse DCT with the current IDCT table, then the 9-bit wrap, in place.
void Mdec_Idct(int32_t block[64]);
