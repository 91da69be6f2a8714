// LZMA decoding for the lzma and cdlz hunk codecs: a raw stream with the
// properties CHD writers use (lc 3, lp 0, pb 2) and no end marker, decoded
// in one call into a hunk whose size is known.
//
// Most of a disc's LZMA hunks hold data that was already compressed (movies,
// packed archives), which the stream carries as literals: eight probability
// coded bits a byte, each one as likely as not. A decoder that branches on
// those bits mispredicts half of them, so every bit here is decoded without
// a branch (the range coder's two outcomes are selected by masks), and the
// whole hunk is the dictionary: matches copy from the output itself.
#include "host/disc/chd/chd_internal.h"

#include <cstring>
#include <new>

namespace
{

enum : uint32_t {
    kStates = 12,
    kPosStates = 4,     // 1 << pb
    kLiteralStates = 8, // 1 << (lc + lp)
    kLiteralCoder = 0x300,
    kLenToPosStates = 4, // distance coders, by match length
    kEndPosModel = 14,   // distance slots below this code their low bits with a model
    kFullDistances = 128,
    kAlignBits = 4,
    kMatchMin = 2,
    kBitModelTotal = 1 << 11,
    kMoveBits = 5,
    kTopValue = 1u << 24,
};

struct LengthCoder {
    uint16_t choice;
    uint16_t choice2;
    uint16_t low[kPosStates][8];
    uint16_t mid[kPosStates][8];
    uint16_t high[256];
};

// Every probability of the stream, all starting at one half.
struct Probabilities {
    uint16_t is_match[kStates][kPosStates];
    uint16_t is_rep[kStates];
    uint16_t is_rep_g0[kStates];
    uint16_t is_rep_g1[kStates];
    uint16_t is_rep_g2[kStates];
    uint16_t is_rep0_long[kStates][kPosStates];
    uint16_t pos_slot[kLenToPosStates][64];
    uint16_t pos_special[1 + kFullDistances - kEndPosModel];
    uint16_t align[1 << kAlignBits];
    LengthCoder length;     // of new matches
    LengthCoder rep_length; // of matches at a repeated distance
    uint16_t literal[kLiteralStates][kLiteralCoder];
};

} // namespace

struct ChdLzma {
    Probabilities p;
};

namespace
{

// The range decoder. Input past the end reads as zero bytes and is counted,
// so a short stream fails after the hunk instead of reading out of bounds.
struct RangeDecoder {
    const uint8_t *src;
    size_t length;
    size_t position;
    uint32_t range;
    uint32_t code;

    inline void Normalize()
    {
        if (range < kTopValue) {
            range <<= 8;
            code = (code << 8) | (position < length ? src[position] : 0u);
            ++position;
        }
    }

    // One bit through the model `*p`, without a branch on its value.
    inline uint32_t Bit(uint16_t *p)
    {
        const uint32_t prob = *p;
        const uint32_t bound = (range >> 11) * prob;
        const uint32_t bit = code >= bound;
        const uint32_t one = 0u - bit; // all ones when the bit is 1
        range = bound + ((range - bound - bound) & one);
        code -= bound & one;
        // A 1 takes prob >> 5 off; a 0 adds (2048 - prob) >> 5, which is
        // the same shift of prob - 2048 + 31 rounded down, taken off.
        *p =
            uint16_t(prob - uint32_t(int32_t(prob + (~one & (31u - kBitModelTotal))) >> kMoveBits));
        Normalize();
        return bit;
    }

    // `bits` bits, most significant first, through a tree of models.
    inline uint32_t Tree(uint16_t *probs, int bits)
    {
        uint32_t m = 1;
        for (int i = 0; i < bits; ++i)
            m = (m << 1) | Bit(probs + m);
        return m - (1u << bits);
    }

    // `bits` bits, least significant first, through a tree of models.
    inline uint32_t ReverseTree(uint16_t *probs, int bits)
    {
        uint32_t m = 1, symbol = 0;
        for (int i = 0; i < bits; ++i) {
            const uint32_t bit = Bit(probs + m);
            m = (m << 1) | bit;
            symbol |= bit << i;
        }
        return symbol;
    }

    // Bits of even odds, with no model.
    inline uint32_t Direct(int bits)
    {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i) {
            range >>= 1;
            const uint32_t one = 0u - uint32_t(code >= range);
            code -= range & one;
            value = (value << 1) | (one & 1);
            Normalize();
        }
        return value;
    }

    inline uint32_t Length(LengthCoder *c, uint32_t pos_state)
    {
        if (!Bit(&c->choice)) return Tree(c->low[pos_state], 3);
        if (!Bit(&c->choice2)) return 8 + Tree(c->mid[pos_state], 3);
        return 16 + Tree(c->high, 8);
    }

    inline uint32_t Distance(Probabilities *p, uint32_t length)
    {
        const uint32_t len_state = length < kLenToPosStates - 1 ? length : kLenToPosStates - 1;
        const uint32_t slot = Tree(p->pos_slot[len_state], 6);
        if (slot < 4) return slot;
        const int direct = int(slot >> 1) - 1;
        uint32_t distance = (2 | (slot & 1)) << direct;
        if (slot < kEndPosModel)
            return distance + ReverseTree(p->pos_special + distance - slot, direct);
        distance += Direct(direct - kAlignBits) << kAlignBits;
        return distance + ReverseTree(p->align, kAlignBits);
    }
};

// Every hunk starts from fresh models: 14 KB set eight models a store.
void ResetProbabilities(Probabilities *p)
{
    static_assert(sizeof(Probabilities) % sizeof(uint16_t) == 0, "only 16-bit models");
    typedef uint16_t Models8 __attribute__((vector_size(16)));
    const uint16_t half = kBitModelTotal / 2;
    const Models8 halves = {half, half, half, half, half, half, half, half};
    uint8_t *bytes = reinterpret_cast<uint8_t *>(p);
    size_t i = 0;
    for (; i + 4 * sizeof halves <= sizeof *p; i += 4 * sizeof halves)
        for (size_t k = 0; k < 4; ++k)
            std::memcpy(bytes + i + k * sizeof halves, &halves, sizeof halves);
    for (; i < sizeof *p; i += sizeof half)
        std::memcpy(bytes + i, &half, sizeof half);
}

// Copies `n` bytes to `to` from `distance` bytes before it, where the two
// may overlap: the source then repeats with that period, so each copy can
// take twice as much as the last from the start of what was written.
inline void CopyMatch(uint8_t *to, size_t distance, size_t n)
{
    const uint8_t *from = to - distance;
    if (distance >= n) {
        std::memcpy(to, from, n);
    } else if (distance == 1) {
        std::memset(to, *from, n);
    } else if (n <= 16) {
        for (size_t i = 0; i < n; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, distance);
        for (size_t done = distance; done < n;) {
            const size_t part = done < n - done ? done : n - done;
            std::memcpy(to + done, to, part);
            done += part;
        }
    }
}

} // namespace

ChdLzma *chd_lzma_new(void)
{
    return new (std::nothrow) ChdLzma;
}

void chd_lzma_free(ChdLzma *lzma)
{
    delete lzma;
}

size_t chd_lzma_size(void)
{
    return sizeof(ChdLzma);
}

ChdLzma *chd_lzma_at(void *memory)
{
    return new (memory) ChdLzma;
}

int chd_lzma_decode(ChdLzma *lzma, const uint8_t *src, size_t srclen, uint8_t *dest, size_t destlen)
{
    if (srclen < 5 || src[0] != 0) return -1;
    Probabilities *p = &lzma->p;
    ResetProbabilities(p);
    RangeDecoder rc{src, srclen, 5, 0xFFFFFFFFu,
                    uint32_t(src[1]) << 24 | uint32_t(src[2]) << 16 | uint32_t(src[3]) << 8 |
                        src[4]};
    uint32_t state = 0;
    uint32_t rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0;
    size_t out = 0;
    while (out < destlen) {
        // Enough bytes for any one symbol were there, or the stream is short.
        if (rc.position > srclen + 8) return -1;
        const uint32_t pos_state = uint32_t(out) & (kPosStates - 1);
        if (!rc.Bit(&p->is_match[state][pos_state])) {
            const uint32_t previous = out ? dest[out - 1] : 0;
            uint16_t *probs = p->literal[previous >> 5];
            uint32_t symbol = 1;
            if (state >= 7) {
                // After a match the byte at the last distance steers the
                // models until the first bit that differs from it.
                uint32_t match = dest[out - rep0 - 1];
                do {
                    const uint32_t match_bit = (match >> 7) & 1;
                    match <<= 1;
                    const uint32_t bit = rc.Bit(probs + ((1 + match_bit) << 8) + symbol);
                    symbol = (symbol << 1) | bit;
                    if (bit != match_bit) break;
                } while (symbol < 0x100);
            }
            while (symbol < 0x100)
                symbol = (symbol << 1) | rc.Bit(probs + symbol);
            dest[out++] = uint8_t(symbol);
            state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
            continue;
        }
        uint32_t length;
        if (!rc.Bit(&p->is_rep[state])) {
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            length = rc.Length(&p->length, pos_state);
            state = state < 7 ? 7 : 10;
            rep0 = rc.Distance(p, length);
        } else {
            if (out == 0) return -1;
            if (!rc.Bit(&p->is_rep_g0[state])) {
                if (!rc.Bit(&p->is_rep0_long[state][pos_state])) {
                    // One byte from the last distance.
                    state = state < 7 ? 9 : 11;
                    if (rep0 >= out) return -1;
                    dest[out] = dest[out - rep0 - 1];
                    ++out;
                    continue;
                }
            } else {
                uint32_t distance;
                if (!rc.Bit(&p->is_rep_g1[state])) {
                    distance = rep1;
                } else {
                    if (!rc.Bit(&p->is_rep_g2[state])) {
                        distance = rep2;
                    } else {
                        distance = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = distance;
            }
            length = rc.Length(&p->rep_length, pos_state);
            state = state < 7 ? 8 : 11;
        }
        // A distance reaching before the hunk (or the end marker, which a
        // hunk that still needs bytes cannot hold) is an error.
        if (rep0 >= out) return -1;
        size_t n = length + kMatchMin;
        if (n > destlen - out) n = destlen - out;
        CopyMatch(dest + out, size_t(rep0) + 1, n);
        out += n;
    }
    // The hunk is full; the stream must not have run past its bytes.
    return rc.position <= srclen ? 0 : -1;
}
