// Putting back what the CD codecs drop from a sector whose codes the
// compressor found it could recompute: the sync pattern and the two error
// correction codes (P over columns, then Q over diagonals, each a pair of
// Reed-Solomon check bytes over GF(2^8) with x^8+x^4+x^3+x^2+1).
//
// Every data sector of a typical image goes through here, so the codes are
// computed sixteen lanes at a time in byte vectors: P's 86 columns are the 86
// bytes of a row, and Q's 52 diagonals are gathered into a row per step, a
// 16-bit word for each pair, through a table of offsets made once.
#include "host/disc/chd/chd_internal.h"

#include <array>
#include <cstring>

namespace
{

enum {
    kDataStart = 12,  // the codes cover the header onwards
    kPColumns = 86,   // P: 86 columns of 24 bytes, codes at 2076
    kPRows = 24,      //
    kPAt = 2076,      //
    kQDiagonals = 52, // Q: 52 diagonals of 43 bytes, codes at 2248
    kQSteps = 43,     //
    kQAt = 2248,      //
    kQWords = 26,     // a Q step reads one 16-bit word per pair of diagonals
    kRowWords = 43,   // 16-bit words in a P row
    kRows = 26,       // P rows the diagonals wrap around in (24 data rows and P)
    kPVectors = 6,    // 16-byte vectors holding a P row (96 bytes, 10 spare)
    kQVectors = 4,    // 16-byte vectors holding a Q step (64 bytes, 12 spare)
};

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef int8_t Signed16 __attribute__((vector_size(16)));

struct EccTables {
    uint8_t div3[256]; // x / 3 in the field
    std::array<std::array<uint16_t, kQWords>, kQSteps>
        q_word; // word of diagonals 2d, 2d+1 at step m
};

constexpr EccTables MakeTables()
{
    EccTables t{};
    for (int i = 0; i < 256; ++i) {
        const int twice = ((i << 1) ^ ((i & 0x80) ? 0x11D : 0)) & 0xFF;
        t.div3[i ^ twice] = uint8_t(i);
    }
    // Diagonal pair d steps one row down and one word right each step,
    // wrapping from the last row to the first.
    for (int m = 0; m < kQSteps; ++m)
        for (int d = 0; d < kQWords; ++d)
            t.q_word[m][d] = uint16_t(((d + m) % kRows) * kRowWords + m);
    return t;
}

constexpr EccTables kEcc = MakeTables();

// Sixteen field elements doubled at once.
inline Bytes16 Twice(Bytes16 x)
{
    const Bytes16 carry = Bytes16(Signed16(x) < 0) & 0x1D;
    return (x + x) ^ carry;
}

inline Bytes16 Load16(const uint8_t *p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Horner over the rows: a = 2(a + row), b = sum of rows; then the two check
// bytes of each lane are c0 = (2a + b) / 3 and c1 = c0 + b.
template <int Vectors, int Lanes>
void FinishCodes(const Bytes16 *a, const Bytes16 *b, uint8_t *dest)
{
    uint8_t sum_a[Vectors * 16], sum_b[Vectors * 16];
    for (int v = 0; v < Vectors; ++v) {
        const Bytes16 twice_a = Twice(a[v]) ^ b[v];
        std::memcpy(sum_a + 16 * v, &twice_a, 16);
        std::memcpy(sum_b + 16 * v, &b[v], 16);
    }
    for (int i = 0; i < Lanes; ++i) {
        const uint8_t c0 = kEcc.div3[sum_a[i]];
        dest[i] = c0;
        dest[i + Lanes] = uint8_t(c0 ^ sum_b[i]);
    }
}

// P's columns are the bytes of a row; a row's vectors reach 10 bytes into
// the next row (or the EDC after the last), lanes that are never used.
void ComputeP(uint8_t *sector)
{
    Bytes16 a[kPVectors] = {}, b[kPVectors] = {};
    for (int r = 0; r < kPRows; ++r) {
        const uint8_t *row = sector + kDataStart + r * kPColumns;
        for (int v = 0; v < kPVectors; ++v) {
            const Bytes16 t = Load16(row + 16 * v);
            a[v] = Twice(a[v] ^ t);
            b[v] ^= t;
        }
    }
    FinishCodes<kPVectors, kPColumns>(a, b, sector + kPAt);
}

void ComputeQ(uint8_t *sector)
{
    const uint8_t *data = sector + kDataStart;
    Bytes16 a[kQVectors] = {}, b[kQVectors] = {};
    uint8_t row[kQVectors * 16] = {};
    for (int m = 0; m < kQSteps; ++m) {
        const uint16_t *word = kEcc.q_word[m].data();
        for (int d = 0; d < kQWords; ++d)
            std::memcpy(row + 2 * d, data + 2 * word[d], 2);
        for (int v = 0; v < kQVectors; ++v) {
            const Bytes16 t = Load16(row + 16 * v);
            a[v] = Twice(a[v] ^ t);
            b[v] ^= t;
        }
    }
    FinishCodes<kQVectors, kQDiagonals>(a, b, sector + kQAt);
}

} // namespace

void chd_cd_restore_sector(uint8_t *sector)
{
    static const uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(sector, kSync, sizeof kSync);
    // Mode 2 codes are computed with the address bytes taken as zero.
    uint8_t header[4];
    std::memcpy(header, sector + kDataStart, sizeof header);
    const bool mode2 = header[3] == 2;
    if (mode2) std::memset(sector + kDataStart, 0, sizeof header);
    ComputeP(sector);
    ComputeQ(sector);
    if (mode2) std::memcpy(sector + kDataStart, header, sizeof header);
}
