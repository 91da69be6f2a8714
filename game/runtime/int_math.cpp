// The integer square root.
#include "game/runtime/int_math.h"

int32_t Math_IntSqrt(int32_t v)
{
    // Bit pairs from the top: each step decides one bit of the root.
    uint32_t rest = uint32_t(v), root = 0, bit = 1u << 30;
    while (bit > rest)
        bit >>= 2;
    while (bit != 0) {
        if (rest >= root + bit) {
            rest -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return int32_t(root);
}
