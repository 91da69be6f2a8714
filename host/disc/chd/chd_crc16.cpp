// CRC-16 of CHD maps and hunks (polynomial 0x1021, initial 0xFFFF, no final
// XOR), eight bytes a step: every decoded hunk is checked, so this runs over
// every byte the reader returns.
#include "host/disc/chd/chd_internal.h"

#include <array>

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

} // namespace

uint16_t chd_crc16(const uint8_t *data, size_t length)
{
    return chd_crc16_update(chd_crc16_begin(), data, length);
}

uint16_t chd_crc16_update(uint16_t crc, const uint8_t *data, size_t length)
{
    for (; length >= 8; length -= 8, data += 8)
        crc = kTables[7][data[0] ^ (crc >> 8)] ^ kTables[6][data[1] ^ (crc & 0xFF)] ^
              kTables[5][data[2]] ^ kTables[4][data[3]] ^ kTables[3][data[4]] ^
              kTables[2][data[5]] ^ kTables[1][data[6]] ^ kTables[0][data[7]];
    for (; length > 0; --length, ++data)
        crc = uint16_t(crc << 8) ^ kTables[0][(crc >> 8) ^ *data];
    return crc;
}
