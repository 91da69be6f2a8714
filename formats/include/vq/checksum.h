// Checksums shared by the game, its mods and the save editor: the card save's
// CRC-16, the CRC-32 of the mods' records and companion files, and the
// FNV-1a ids of record names. Header-only so both programs compute them the
// same way from one definition.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vq
{

// CRC-16/GENIBUS: polynomial 0x1021, initial 0xFFFF, MSB first, result inverted.
inline constexpr uint16_t kCrc16Poly = 0x1021;
inline constexpr uint16_t kCrc16Init = 0xFFFF;
inline constexpr uint16_t kCrc16XorOut = 0xFFFF;

// CRC-32 (reflected, polynomial 0xEDB88320, initial and final 0xFFFFFFFF).
inline constexpr uint32_t kCrc32Poly = 0xEDB88320u;

// FNV-1a-32 of a record's ASCII name gives its id.
inline constexpr uint32_t kFnv1aOffsetBasis = 0x811C9DC5u;
inline constexpr uint32_t kFnv1aPrime = 16777619u;

namespace detail
{
// The register after shifting each byte value through it: a save block is
// checked byte by byte rather than bit by bit.
constexpr std::array<uint16_t, 256> MakeCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        auto crc = static_cast<uint16_t>(value << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ kCrc16Poly)
                                 : static_cast<uint16_t>(crc << 1);
        }
        table[value] = crc;
    }
    return table;
}
inline constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();
} // namespace detail

/// Feeds one byte into a running CRC-16/GENIBUS register (not yet inverted).
constexpr uint16_t Crc16Step(uint16_t crc, uint8_t byte)
{
    return static_cast<uint16_t>((crc << 8) ^ detail::kCrc16Table[((crc >> 8) ^ byte) & 0xFF]);
}

/// CRC-16/GENIBUS of `size` bytes.
constexpr uint16_t Crc16Genibus(const uint8_t *data, size_t size)
{
    uint16_t crc = kCrc16Init;
    for (size_t i = 0; i < size; ++i)
        crc = Crc16Step(crc, data[i]);
    return static_cast<uint16_t>(crc ^ kCrc16XorOut);
}

/// Continues a CRC-32 over more bytes; start with `crc` = 0.
constexpr uint32_t Crc32Update(uint32_t crc, const uint8_t *data, size_t size)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ kCrc32Poly : crc >> 1;
    }
    return ~crc;
}

/// CRC-32 of `size` bytes.
constexpr uint32_t Crc32(const uint8_t *data, size_t size)
{
    return Crc32Update(0, data, size);
}

inline constexpr uint32_t kCrc32Init = 0xFFFFFFFFu;

struct Crc32Table {
    uint32_t v[256];
};
constexpr Crc32Table MakeCrc32Table()
{
    Crc32Table t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1u) ? (c >> 1) ^ kCrc32Poly : c >> 1;
        t.v[i] = c;
    }
    return t;
}
inline constexpr Crc32Table kCrc32Table = MakeCrc32Table();

/// Feeds bytes into a running CRC-32 register; start from kCrc32Init and
/// finish with Crc32Finish. Chained pieces are fed without re-initialising.
inline uint32_t Crc32Feed(uint32_t reg, const void *data, size_t n)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < n; i++)
        reg = kCrc32Table.v[(reg ^ p[i]) & 0xFFu] ^ (reg >> 8);
    return reg;
}
inline uint32_t Crc32Finish(uint32_t reg)
{
    return ~reg;
}

/// CRC-32 of `n` bytes of any object.
inline uint32_t Crc32(const void *data, size_t n)
{
    return Crc32Finish(Crc32Feed(kCrc32Init, data, n));
}

/// CRC-32 of `n` bytes with the four bytes at `skip` (inside them) taken as zero.
inline uint32_t Crc32Skipping(const uint8_t *data, size_t n, size_t skip)
{
    static const uint8_t zero[4] = {0, 0, 0, 0};
    uint32_t reg = Crc32Feed(kCrc32Init, data, skip);
    reg = Crc32Feed(reg, zero, 4);
    return Crc32Finish(Crc32Feed(reg, data + skip + 4, n - skip - 4));
}

/// FNV-1a-32 of a name (no terminator); the id of a mod record.
constexpr uint32_t Fnv1a32(std::string_view name)
{
    uint32_t hash = kFnv1aOffsetBasis;
    for (char c : name) {
        hash ^= static_cast<uint8_t>(c);
        hash *= kFnv1aPrime;
    }
    return hash;
}

} // namespace vq
