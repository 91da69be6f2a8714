// Canonical Huffman codes for CHD maps and the huff codec: reading the code
// lengths and building the lookup table (decoding is inline).
#include "host/disc/chd/chd_internal.h"

#include <cstring>

// Turns a list of code lengths into a table that decodes a symbol with one lookup. A caller sets
// up the code with its size and table, then one of the two importers reads the lengths from the
// bit stream and ends in chd_huff_build, which assigns the codes and fills the table. Decoding
// depends on that last step, since the setup leaves the table's contents untouched. The second
// importer first takes a small local code through the same path to read the lengths.
void chd_huff_init(ChdHuffman *huff, int num_codes, int max_bits, uint32_t *lookup)
{
    huff->lookup = lookup;
    std::memset(huff->lengths, 0, sizeof huff->lengths);
    huff->num_codes = num_codes;
    huff->max_bits = max_bits;
}

int chd_huff_import_rle(ChdHuffman *huff, ChdBits *bits)
{
    const int field = huff->max_bits >= 16 ? 5 : huff->max_bits >= 8 ? 4 : 3;
    int node = 0;
    while (node < huff->num_codes) {
        int length = int(chd_bits_read(bits, field));
        // A 1 is an escape: 1 1 stands for a single length of 1, and 1 5 2 for the length 5 given
        // 2 + 3 = 5 times.
        if (length != 1) {
            huff->lengths[node++] = uint8_t(length);
            continue;
        }
        length = int(chd_bits_read(bits, field));
        if (length == 1) {
            huff->lengths[node++] = 1;
            continue;
        }
        const int repeat = int(chd_bits_read(bits, field)) + 3;
        if (node + repeat > huff->num_codes) return -1;
        for (int i = 0; i < repeat; ++i)
            huff->lengths[node++] = uint8_t(length);
    }
    // Reads past the end give zeros, with which the loop still finishes, so one test here covers
    // all the reads above.
    if (bits->overflow) return -1;
    return chd_huff_build(huff);
}

int chd_huff_import_huffman(ChdHuffman *huff, ChdBits *bits)
{
    // The lengths themselves are coded with a 24-symbol code of up to 6 bits.
    ChdHuffman small;
    uint32_t small_lookup[1 << 6];
    chd_huff_init(&small, 24, 6, small_lookup);
    small.lengths[0] = uint8_t(chd_bits_read(bits, 3));
    const int start = int(chd_bits_read(bits, 3)) + 1;
    int count = 0;
    for (int i = 1; i < 24; ++i) {
        if (i < start || count == 7) {
            small.lengths[i] = 0;
        } else {
            count = int(chd_bits_read(bits, 3));
            small.lengths[i] = uint8_t(count == 7 ? 0 : count);
        }
    }
    if (chd_huff_build(&small) != 0) return -1;

    int run_bits = 0;
    // Counts the bits that hold num_codes - 9, the most a run can need beyond its base of 9: 256
    // symbols give 247, so 8 bits.
    for (unsigned t = unsigned(huff->num_codes - 9); t != 0; t >>= 1)
        ++run_bits;

    int last = 0;
    int code = 0;
    while (code < huff->num_codes) {
        const int value = chd_huff_decode(&small, bits);
        if (value < 0) return -1;
        if (value != 0) {
            last = value - 1;
            huff->lengths[code++] = uint8_t(last);
            continue;
        }
        int repeat = int(chd_bits_read(bits, 3)) + 2;
        if (repeat == 9) repeat += int(chd_bits_read(bits, run_bits));
        for (; repeat != 0 && code < huff->num_codes; --repeat)
            huff->lengths[code++] = uint8_t(last);
    }
    if (bits->overflow) return -1;
    return chd_huff_build(huff);
}

int chd_huff_build(ChdHuffman *huff)
{
    uint32_t histogram[33] = {};
    for (int i = 0; i < huff->num_codes; ++i) {
        if (huff->lengths[i] > huff->max_bits) return -1;
        histogram[huff->lengths[i]]++;
    }
    // Longest codes take the lowest values; each length halves into the next.
    uint32_t start = 0;
    for (int length = 32; length > 0; --length) {
        const uint32_t next = (start + histogram[length]) >> 1;
        // An odd total would leave a code without its sibling. Lengths 1, 2, 2 pass and give the
        // codes 1, 00 and 01. Length 1 is exempt, so a lone 1-bit code is accepted.
        if (length != 1 && next * 2 != start + histogram[length]) return -1;
        histogram[length] = start;
        start = next;
    }
    const size_t table = size_t(1) << huff->max_bits;
    std::memset(huff->lookup, 0, table * sizeof huff->lookup[0]);
    for (int i = 0; i < huff->num_codes; ++i) {
        const int length = huff->lengths[i];
        if (length == 0) continue;
        huff->codes[i] = histogram[length]++;
        const int shift = huff->max_bits - length;
        const size_t first = size_t(huff->codes[i]) << shift;
        const size_t last = (size_t(huff->codes[i] + 1) << shift) - 1;
        // Too many short codes run off the table: with max_bits 2, a third 1-bit code gets the
        // value 2, whose first slot would be 4.
        if (last >= table) return -1;
        for (size_t v = first; v <= last; ++v)
            huff->lookup[v] = uint32_t(i) << 5 | uint32_t(length);
    }
    return 0;
}
