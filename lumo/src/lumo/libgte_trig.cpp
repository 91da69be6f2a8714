// Fixed-point sine, cosine and arctangent over tables built at first use.
#include "lumo/libgte.h"
#include "lumo/libgte_tables.h"

#include <cmath>
#include <numbers>

struct TrigTables {
    int16_t sincos[4096][2];
    int16_t ratan[1025];
};

static TrigTables BuildTrigTables(void)
{
    TrigTables t{};
    // One quadrant from the library sine, the rest by symmetry, so the table
    // is exactly odd in sine and even in cosine.
    int16_t quarter[1025];
    for (int i = 0; i <= 1024; i++)
        quarter[i] = (int16_t)std::lround(4096.0 * std::sin(2.0 * std::numbers::pi * i / 4096.0));
    for (int i = 0; i < 4096; i++) {
        const int q = i / 1024, r = i % 1024;
        int16_t s, c;
        switch (q) {
        case 0:
            s = quarter[r];
            c = quarter[1024 - r];
            break;
        case 1:
            s = quarter[1024 - r];
            c = (int16_t)-quarter[r];
            break;
        case 2:
            s = (int16_t)-quarter[r];
            c = (int16_t)-quarter[1024 - r];
            break;
        default:
            s = (int16_t)-quarter[1024 - r];
            c = quarter[r];
            break;
        }
        t.sincos[i][0] = s;
        t.sincos[i][1] = c;
    }
    // Exact value raised by a fixed bias, then truncated: every entry lies
    // within -0.27 and +0.735 of the exact angle and the sequence never falls.
    for (int i = 0; i <= 1024; i++)
        t.ratan[i] = (int16_t)std::floor(2048.0 / std::numbers::pi * std::atan(i / 1024.0) + 0.735);
    return t;
}

static const TrigTables &Tables(void)
{
    static const TrigTables s_tables = BuildTrigTables();
    return s_tables;
}

const int16_t (*Gte_SinCosTable(void))[2]
{
    return Tables().sincos;
}
const int16_t *Gte_RatanTable(void)
{
    return Tables().ratan;
}

int rsin(int a)
{
    if (a < 0) return -Tables().sincos[(0u - (unsigned)a) & 4095][0];
    return Tables().sincos[a & 4095][0];
}

int rcos(int a)
{
    const unsigned m = a < 0 ? 0u - (unsigned)a : (unsigned)a;
    return Tables().sincos[m & 4095][1];
}

// Table index of small / large scaled to 0..1024.
static uint32_t RatanIndex(uint32_t small, uint32_t large)
{
    const uint32_t k = small < 0x200000 ? (small << 10) / large : small / (large >> 10);
    return k > 1024 ? 1024 : k;
}

int ratan2(int y, int x)
{
    if (x == 0 && y == 0) return 0;
    const uint32_t ay = y < 0 ? 0u - (uint32_t)y : (uint32_t)y;
    const uint32_t ax = x < 0 ? 0u - (uint32_t)x : (uint32_t)x;
    const int16_t *tbl = Tables().ratan;
    int c = ay < ax ? tbl[RatanIndex(ay, ax)] : 1024 - tbl[RatanIndex(ax, ay)];
    if (x < 0) c = 2048 - c;
    return y < 0 ? -c : c;
}
