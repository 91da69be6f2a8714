// The geometry library's lookup tables, each generated from its formula.
#pragma once

#include <array>
#include <cstdint>

/// floor(sqrt(n)) in integers.
constexpr uint64_t Gte_Isqrt(uint64_t n)
{
    uint64_t r = 0;
    for (uint64_t bit = uint64_t(1) << 62; bit; bit >>= 2) {
        if (n >= r + bit) {
            n -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return r;
}

/// Square-root table: entry i = trunc(4096 * sqrt((64 + i) / 64)), i = 0..191.
constexpr std::array<int16_t, 192> Gte_MakeSqrtTable()
{
    std::array<int16_t, 192> t{};
    for (uint64_t i = 0; i < 192; i++)
        t[i] = (int16_t)Gte_Isqrt(262144 * (64 + i));
    return t;
}
inline constexpr std::array<int16_t, 192> g_gte_sqrt_table = Gte_MakeSqrtTable();

/// Reciprocal-square-root table: entry k = trunc(4096 * sqrt(64 / (64 + k))), k = 0..191.
constexpr std::array<int16_t, 192> Gte_MakeRsqrtTable()
{
    std::array<int16_t, 192> t{};
    // floor(sqrt(x)) == floor(sqrt(floor(x))) for x >= 0.
    for (uint64_t k = 0; k < 192; k++)
        t[k] = (int16_t)Gte_Isqrt((uint64_t(1) << 30) / (64 + k));
    return t;
}
inline constexpr std::array<int16_t, 192> g_gte_rsqrt_table = Gte_MakeRsqrtTable();

/// Sine/cosine table: 4096 pairs (sin, cos) of 4096 x sin/cos(2 pi i / 4096), rounded.
const int16_t (*Gte_SinCosTable(void))[2];
/// Arctangent table: 1025 entries, entry i close to (2048 / pi) x atan(i / 1024).
const int16_t *Gte_RatanTable(void);
