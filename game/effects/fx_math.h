// Integer helpers of the effect code: division and remainder that give the
// documented result for a zero divisor, and 32-bit arithmetic that wraps
// the way the console's did instead of overflowing. The fixed-point and
// square-root helpers they share with the rest of the game are the runtime's.
#pragma once

#include "game/runtime/int_math.h"

#include <cstdint>

/// a / b truncated toward zero; 0 when b is 0; INT32_MIN / -1 wraps to
/// INT32_MIN.
inline int32_t div0(int32_t a, int32_t b)
{
    if (b == 0) return 0;
    if (b == -1) return int32_t(0u - uint32_t(a));
    return a / b;
}

/// a % b with the sign of a; 0 when b is 0 (and for INT32_MIN % -1).
inline int32_t mod0(int32_t a, int32_t b)
{
    if (b == 0 || b == -1) return 0;
    return a % b;
}

/// a + b wrapped to 32 bits.
inline int32_t WrapAdd(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}

/// a - b wrapped to 32 bits.
inline int32_t WrapSub(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}

/// a * b wrapped to 32 bits.
inline int32_t WrapMul(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) * uint32_t(b));
}
