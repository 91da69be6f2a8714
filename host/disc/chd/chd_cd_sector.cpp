// Putting back what the CD codecs drop from a sector whose codes the
// compressor found it could recompute: the sync pattern and the two error
// correction codes (P over columns, then Q over diagonals, each a pair of
// Reed-Solomon check bytes over GF(2^8) with x^8+x^4+x^3+x^2+1).
//
// Every data sector of a typical image goes through here, so the codes are
// computed eight lanes at a time in 64-bit words: P's 86 columns are the 86
// bytes of a row, and Q's 52 diagonals are gathered into a row per step
// through a table of offsets made once.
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
    kQSpan = 2236,    // bytes the diagonals wrap around in
    kPWords = 11,     // 64-bit words holding a P row (88 bytes, 2 spare)
    kQWords = 7,      // 64-bit words holding a Q row (56 bytes, 4 spare)
};

struct EccTables {
    uint8_t div3[256];                                               // x / 3 in the field
    std::array<std::array<uint16_t, kQDiagonals>, kQSteps> q_offset; // byte of diagonal d at step m
};

constexpr EccTables MakeTables()
{
    EccTables t{};
    for (int i = 0; i < 256; ++i) {
        const int twice = ((i << 1) ^ ((i & 0x80) ? 0x11D : 0)) & 0xFF;
        t.div3[i ^ twice] = uint8_t(i);
    }
    for (int m = 0; m < kQSteps; ++m)
        for (int d = 0; d < kQDiagonals; ++d)
            t.q_offset[m][d] = uint16_t(((d >> 1) * kPColumns + (d & 1) + m * 88) % kQSpan);
    return t;
}

constexpr EccTables kEcc = MakeTables();

// Eight field elements doubled at once.
inline uint64_t Twice(uint64_t x)
{
    const uint64_t high = x & 0x8080808080808080ull;
    return ((x & 0x7F7F7F7F7F7F7F7Full) << 1) ^ ((high >> 7) * 0x1D);
}

inline uint64_t Load64(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store64(uint8_t *p, uint64_t v)
{
    std::memcpy(p, &v, sizeof v);
}

// Horner over the rows: a = 2(a + row), b = sum of rows; then the two check
// bytes of each lane are c0 = (2a + b) / 3 and c1 = c0 + b.
template <int Words, int Lanes>
void FinishCodes(const uint64_t *a, const uint64_t *b, uint8_t *dest)
{
    uint8_t sum_a[Words * 8], sum_b[Words * 8];
    for (int w = 0; w < Words; ++w) {
        Store64(sum_a + 8 * w, Twice(a[w]) ^ b[w]);
        Store64(sum_b + 8 * w, b[w]);
    }
    for (int i = 0; i < Lanes; ++i) {
        const uint8_t c0 = kEcc.div3[sum_a[i]];
        dest[i] = c0;
        dest[i + Lanes] = uint8_t(c0 ^ sum_b[i]);
    }
}

void ComputeP(uint8_t *sector)
{
    uint64_t a[kPWords] = {}, b[kPWords] = {};
    uint8_t row[kPWords * 8] = {};
    for (int r = 0; r < kPRows; ++r) {
        std::memcpy(row, sector + kDataStart + r * kPColumns, kPColumns);
        for (int w = 0; w < kPWords; ++w) {
            const uint64_t t = Load64(row + 8 * w);
            a[w] = Twice(a[w] ^ t);
            b[w] ^= t;
        }
    }
    FinishCodes<kPWords, kPColumns>(a, b, sector + kPAt);
}

void ComputeQ(uint8_t *sector)
{
    const uint8_t *data = sector + kDataStart;
    uint64_t a[kQWords] = {}, b[kQWords] = {};
    uint8_t row[kQWords * 8] = {};
    for (int m = 0; m < kQSteps; ++m) {
        const uint16_t *offset = kEcc.q_offset[m].data();
        for (int d = 0; d < kQDiagonals; ++d)
            row[d] = data[offset[d]];
        for (int w = 0; w < kQWords; ++w) {
            const uint64_t t = Load64(row + 8 * w);
            a[w] = Twice(a[w] ^ t);
            b[w] ^= t;
        }
    }
    FinishCodes<kQWords, kQDiagonals>(a, b, sector + kQAt);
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
