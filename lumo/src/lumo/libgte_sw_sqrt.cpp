// Table-based integer square root.
#include "lumo/libgte.h"
#include "lumo/libgte_tables.h"
#include "lumo/lumo_log.h"

#include <bit>

static long SquareRoot0_impl(long value)
{
    //! Only the low 32 bits take part, as on the console.
    const int32_t a = (int32_t)value;
    if (a == 0) return 0;
    if (a < 0) LUMO_LOGW("SquareRoot0(%d) negative value", (int)a);
    const int n = std::countl_zero(a < 0 ? ~(uint32_t)a : (uint32_t)a);
    const int e = n & ~1;
    int32_t j = (e >= 24 ? a << (e - 24) : a >> (24 - e)) - 64;
    if (j < 0 || j > 191) {
        LUMO_LOGW("SquareRoot0(%d) out of bounds", (int)a);
        j %= 192;
        if (j < 0) j += 192;
    }
    //! The shift count wraps at 32 as the CPU's shifter does (only for -1).
    const int shift = (15 - n / 2) & 31;
    const int32_t r = (int32_t)((uint32_t)g_gte_sqrt_table[j] << shift);
    return r >> 12;
}

long SquareRoot0(long a)
{
    return SquareRoot0_impl(a);
}
