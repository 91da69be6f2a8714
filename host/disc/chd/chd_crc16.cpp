// CRC-16 of CHD maps and hunks (polynomial 0x1021, initial 0xFFFF, no final
// XOR): every decoded hunk is checked, and the whole map when an image is
// opened, so this runs over every byte the reader returns. Eight bytes a
// step through tables; where the processor multiplies polynomials without
// carries, long runs are first folded sixteen bytes a step down to sixteen
// bytes of the same remainder, which the tables then finish.
#include "host/disc/chd/chd_internal.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{

// kTables[k][x]: the CRC, from a zero register, of byte x followed by k zero
// bytes. A block of eight bytes is then the XOR of one entry per byte, the
// register folded into the first two.
using Crc16Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Crc16Tables MakeTables()
{
    Crc16Tables t{};
    for (int i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i << 8);
        for (int b = 0; b < 8; ++b)
            crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        t[0][i] = crc;
    }
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i)
            t[k][i] = uint16_t(t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 8];
    return t;
}

constexpr Crc16Tables kTables = MakeTables();

uint16_t table_update(uint16_t crc, const uint8_t *data, size_t length)
{
    for (; length >= 8; length -= 8, data += 8)
        crc = kTables[7][data[0] ^ (crc >> 8)] ^ kTables[6][data[1] ^ (crc & 0xFF)] ^
              kTables[5][data[2]] ^ kTables[4][data[3]] ^ kTables[3][data[4]] ^
              kTables[2][data[5]] ^ kTables[1][data[6]] ^ kTables[0][data[7]];
    for (; length > 0; --length, ++data)
        crc = uint16_t(crc << 8) ^ kTables[0][(crc >> 8) ^ *data];
    return crc;
}

#if defined(__x86_64__)

// x^n modulo the polynomial (x^16 + 0x1021), a remainder of 16 bits.
constexpr uint64_t XPowerMod(int n)
{
    uint32_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000) r ^= 0x11021;
    }
    return r;
}

// Runs of at least this many bytes are folded.
constexpr size_t kFoldMin = 64;

#define CHD_CLMUL __attribute__((target("pclmul,ssse3")))

// The bytes of a block as one 128-bit polynomial, the first byte's top bit
// the highest power (the CRC's bit order).
CHD_CLMUL inline __m128i LoadBlock(const uint8_t *p)
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), reverse);
}

// A polynomial of 128 bits moved `distance` bits further up, reduced to
// 128 bits with the same remainder: its halves times x^(distance + 64) and
// x^distance modulo the CRC's polynomial (`k` holds both, high then low).
CHD_CLMUL inline __m128i Fold(__m128i x, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

// The CRC after `blocks` (at least 4) blocks of 16 bytes from register `crc`.
CHD_CLMUL uint16_t FoldBlocks(uint16_t crc, const uint8_t *data, size_t blocks)
{
    const __m128i k128 = _mm_set_epi64x(XPowerMod(192), XPowerMod(128));
    const __m128i k512 = _mm_set_epi64x(XPowerMod(576), XPowerMod(512));
    // Four blocks in flight; the register starts as the first two bytes'
    // complement.
    __m128i x0 = _mm_xor_si128(LoadBlock(data), _mm_set_epi64x(int64_t(uint64_t(crc) << 48), 0));
    __m128i x1 = LoadBlock(data + 16);
    __m128i x2 = LoadBlock(data + 32);
    __m128i x3 = LoadBlock(data + 48);
    size_t b = 4;
    for (; b + 4 <= blocks; b += 4) {
        const uint8_t *p = data + 16 * b;
        x0 = _mm_xor_si128(Fold(x0, k512), LoadBlock(p));
        x1 = _mm_xor_si128(Fold(x1, k512), LoadBlock(p + 16));
        x2 = _mm_xor_si128(Fold(x2, k512), LoadBlock(p + 32));
        x3 = _mm_xor_si128(Fold(x3, k512), LoadBlock(p + 48));
    }
    x1 = _mm_xor_si128(Fold(x0, k128), x1);
    x2 = _mm_xor_si128(Fold(x1, k128), x2);
    __m128i x = _mm_xor_si128(Fold(x2, k128), x3);
    for (; b < blocks; ++b)
        x = _mm_xor_si128(Fold(x, k128), LoadBlock(data + 16 * b));
    // What is left is 16 bytes with the remainder of everything so far.
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(rest), LoadBlock(reinterpret_cast<uint8_t *>(&x)));
    return table_update(0, rest, sizeof rest);
}

bool HaveClmul()
{
    static const bool s_have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return s_have;
}

#endif

} // namespace

uint16_t chd_crc16(const uint8_t *data, size_t length)
{
    return chd_crc16_update(chd_crc16_begin(), data, length);
}

uint16_t chd_crc16_update(uint16_t crc, const uint8_t *data, size_t length)
{
#if defined(__x86_64__)
    if (length >= kFoldMin && HaveClmul()) {
        const size_t blocks = length / 16;
        crc = FoldBlocks(crc, data, blocks);
        data += 16 * blocks;
        length -= 16 * blocks;
    }
#endif
    return table_update(crc, data, length);
}
