// MDEC block decoding steps, apart for tests.
#pragma once

#include <array>
#include <cstdint>

constexpr std::array<uint8_t, 64> Mdec_MakeScan()
{
    std::array<uint8_t, 64> t{};
    int k = 0;
    for (int s = 0; s <= 14; s++) { // anti-diagonals, alternating direction
        const int lo = s > 7 ? s - 7 : 0, hi = s < 7 ? s : 7;
        for (int i = 0; i <= hi - lo; i++) {
            const int row = (s & 1) ? lo + i : hi - i;
            t[k++] = (uint8_t)(row * 8 + (s - row));
        }
    }
    return t;
}

/// Zig-zag scan: coefficient k goes to raster position g_mdec_scan[k].
inline constexpr std::array<uint8_t, 64> g_mdec_scan = Mdec_MakeScan();

/// Reads one block's coefficients (before the transform) from the 16-bit
/// stream at *cursor: 1 read, 0 no block left, -1 data ran out mid-block.
int Mdec_ReadBlock(const uint8_t **cursor, const uint8_t *end, int32_t block[64],
                   const uint8_t table[64]);
/// Inverse DCT with the current IDCT table, then the 9-bit wrap, in place.
void Mdec_Idct(int32_t block[64]);
