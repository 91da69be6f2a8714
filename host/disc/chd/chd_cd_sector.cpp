// Putting back what the CD codecs drop from a sector whose codes the
// compressor found it could recompute: the sync pattern and the two error
// correction codes (P over columns, then Q over diagonals, each a pair of
// Reed-Solomon check bytes over GF(2^8) with x^8+x^4+x^3+x^2+1).
//
// Every data sector of a typical image goes through here, so the codes are
// computed sixteen lanes at a time in byte vectors: P's 86 columns are the 86
// bytes of a row, and Q's 52 diagonals are gathered into a row per step, a
// 16-bit word for each pair, from a copy of the rows laid out so that every
// step reads at the same offsets from a point that moves on.
#include "host/disc/chd/chd_internal.h"

#include <array>
#include <cstring>

namespace
{

enum {
    kDataStart = 12,              // the codes cover the header onwards
    kPColumns = 86,               // P: 86 columns of 24 bytes, codes at 2076
    kPRows = 24,                  //
    kPAt = 2076,                  //
    kQDiagonals = 52,             // Q: 52 diagonals of 43 bytes, codes at 2248
    kQSteps = 43,                 //
    kQAt = 2248,                  //
    kRowBytes = 86,               // bytes of a row (43 words)
    kRows = 26,                   // rows the diagonals wrap around in (24 data rows and P)
    kQRows = kRows + kQSteps - 1, // rows the last diagonal reaches, unwrapped
    kPVectors = 6,                // 16-byte vectors holding a P row (96 bytes, 10 spare)
    kQVectors = 4,                // 16-byte vectors holding a Q step (64 bytes, 12 spare)
};

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef int8_t Signed16 __attribute__((vector_size(16)));
typedef uint16_t Words8 __attribute__((vector_size(16)));

struct EccTables {
    uint8_t div3[256]; // x / 3 in the field
};

constexpr EccTables MakeTables()
{
    EccTables t{};
    for (int i = 0; i < 256; ++i) {
        const int twice = ((i << 1) ^ ((i & 0x80) ? 0x11D : 0)) & 0xFF;
        t.div3[i ^ twice] = uint8_t(i);
    }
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

// One step over the rows of sixteen lanes: a = 2(a + row), b = sum of rows.
inline void Horner(Bytes16 &a, Bytes16 &b, Bytes16 row)
{
    a = Twice(a ^ row);
    b ^= row;
}

// P's columns are the bytes of a row; a row's vectors reach 10 bytes into
// the next row (or the EDC after the last), lanes that are never used.
void ComputeP(uint8_t *sector)
{
    // The six vectors of a row each, held in registers across the rows.
    Bytes16 a0 = {}, a1 = {}, a2 = {}, a3 = {}, a4 = {}, a5 = {};
    Bytes16 b0 = {}, b1 = {}, b2 = {}, b3 = {}, b4 = {}, b5 = {};
    for (int r = 0; r < kPRows; ++r) {
        const uint8_t *row = sector + kDataStart + r * kPColumns;
        const Bytes16 t0 = Load16(row), t1 = Load16(row + 16), t2 = Load16(row + 32);
        const Bytes16 t3 = Load16(row + 48), t4 = Load16(row + 64), t5 = Load16(row + 80);
        Horner(a0, b0, t0);
        Horner(a1, b1, t1);
        Horner(a2, b2, t2);
        Horner(a3, b3, t3);
        Horner(a4, b4, t4);
        Horner(a5, b5, t5);
    }
    const Bytes16 a[kPVectors] = {a0, a1, a2, a3, a4, a5}, b[kPVectors] = {b0, b1, b2, b3, b4, b5};
    FinishCodes<kPVectors, kPColumns>(a, b, sector + kPAt);
}

inline uint16_t Word(const uint8_t *p)
{
    uint16_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The words at `p` and the next seven rows, as sixteen bytes.
inline Bytes16 EightRows(const uint8_t *p)
{
    const Words8 w = {Word(p),
                      Word(p + kRowBytes),
                      Word(p + 2 * kRowBytes),
                      Word(p + 3 * kRowBytes),
                      Word(p + 4 * kRowBytes),
                      Word(p + 5 * kRowBytes),
                      Word(p + 6 * kRowBytes),
                      Word(p + 7 * kRowBytes)};
    return Bytes16(w);
}

// Diagonal pair d takes, at step m, the word of row (d + m) mod 26 and
// column m. With the rows written out again after themselves as far as
// d + m reaches, that word lies 86d + 88m bytes in: each step gathers its
// 26 words at the same offsets from a point 88 bytes on from the last.
void ComputeQ(uint8_t *sector)
{
    const uint8_t *data = sector + kDataStart;
    constexpr size_t kBlock = size_t(kRows) * kRowBytes;
    uint8_t rows[kQRows * kRowBytes];
    std::memcpy(rows, data, kBlock);
    std::memcpy(rows + kBlock, data, kBlock);
    std::memcpy(rows + 2 * kBlock, data, sizeof rows - 2 * kBlock);
    static_assert(sizeof rows - 2 * kBlock <= kBlock, "three copies reach the last row");
    Bytes16 a0 = {}, a1 = {}, a2 = {}, a3 = {}, b0 = {}, b1 = {}, b2 = {}, b3 = {};
    for (int m = 0; m < kQSteps; ++m) {
        const uint8_t *p = rows + m * (kRowBytes + 2);
        const Bytes16 t0 = EightRows(p);
        const Bytes16 t1 = EightRows(p + 8 * kRowBytes);
        const Bytes16 t2 = EightRows(p + 16 * kRowBytes);
        const Words8 last = {Word(p + 24 * kRowBytes), Word(p + 25 * kRowBytes)};
        const Bytes16 t3 = Bytes16(last);
        Horner(a0, b0, t0);
        Horner(a1, b1, t1);
        Horner(a2, b2, t2);
        Horner(a3, b3, t3);
    }
    const Bytes16 a[kQVectors] = {a0, a1, a2, a3}, b[kQVectors] = {b0, b1, b2, b3};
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
