// Integer math of the game code: the 16.16 fixed-point product and quotient
// and the integer square root.
#pragma once

#include <cstdint>

/// a x b of two 16.16 values: the 64-bit product shifted right by 16, kept to 32 bits.
inline int32_t Math_FixedMul(int32_t a, int32_t b)
{
    return int32_t(uint32_t(uint64_t((int64_t(a) * b) >> 16)));
}

/// a / b of two 16.16 values: (a / (b >> 8)) << 8 with the quotient truncated
/// toward zero and the shift wrapping in 32 bits; 0 when b >> 8 is 0.
inline int32_t Math_FixedDivide(int32_t a, int32_t b)
{
    const int32_t c = b >> 8;
    if (c == 0) return 0;
    // 64-bit so that the one quotient past 32 bits (minimum / -1) wraps too.
    const int64_t q = int64_t(a) / c;
    return int32_t(uint32_t(q) << 8);
}

/// Square root of v rounded down, for v from 0 to 2^31 - 1 (v is read as
/// unsigned), without floating point.
int32_t Math_IntSqrt(int32_t v);
