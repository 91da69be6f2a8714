// The lagged-XOR generator: every new byte is x(n) = x(n - 32) ^ x(n - 521).
#include "game/gameplay/inventory/rng.h"

#include "game/gameplay/game_time.h"
#include "game/gameplay/inventory/inventory.h"

uint8_t g_ItemDropRngTable[RNG_TABLE_BYTES];
int32_t g_ItemDropRngIndex = RNG_TABLE_BYTES - 1;

namespace
{

constexpr int kShortLag = 32;
constexpr int kLongLag = RNG_TABLE_BYTES;

// Replaces the whole table with its next 521 bytes.
void Refill(uint8_t *t)
{
    for (int i = 0; i < kShortLag; ++i)
        t[i] ^= t[i + kLongLag - kShortLag];
    for (int i = kShortLag; i < kLongLag; ++i)
        t[i] ^= t[i - kShortLag];
}

} // namespace

int RandomByte(void)
{
    const int32_t old = g_ItemDropRngIndex;
    g_ItemDropRngIndex = old + 1;
    if (old < RNG_TABLE_BYTES - 1) return g_ItemDropRngTable[old + 1];
    Refill(g_ItemDropRngTable);
    g_ItemDropRngIndex = 0;
    return g_ItemDropRngTable[0];
}

int Inv_ScrambleGrid(void)
{
    return RandomByte();
}

void Inv_SetDefaultItemId(void)
{
    uint32_t s = GameTime_GetCounterSeconds(0);
    static uint32_t w[RNG_TABLE_BYTES];
    // Seventeen words from a linear congruential sequence, one top bit per
    // step, the first step's bit ending in bit 0.
    for (int i = 0; i < 17; ++i) {
        uint32_t u = 0;
        for (int step = 0; step < 32; ++step) {
            s = s * 1566083941u + 1u;
            u = (u >> 1) | (s & 0x80000000u);
        }
        w[i] = u;
    }
    w[16] = w[15] ^ ((w[16] << 23) | (w[0] >> 9));
    for (int i = 17; i < RNG_TABLE_BYTES; ++i)
        w[i] = w[i - 1] ^ ((w[i - 17] << 23) | (w[i - 16] >> 9));
    for (int i = 0; i < RNG_TABLE_BYTES; ++i)
        g_ItemDropRngTable[i] = uint8_t(w[i]);
    for (int pass = 0; pass < 3; ++pass)
        Refill(g_ItemDropRngTable);
    g_ItemDropRngIndex = RNG_TABLE_BYTES - 1;
}
