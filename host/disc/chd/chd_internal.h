// Internals of the CHD reader shared by its map decoder and its codecs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// MSB-first bit reader; bits past the end read as zero and set `overflow`.
struct ChdBits {
    const uint8_t *data;
    size_t length;   // bytes
    size_t position; // bits consumed
    bool overflow;
};
// The bit reader is inline: opening an image reads its whole map through it.
inline void chd_bits_init(ChdBits *bits, const uint8_t *data, size_t length)
{
    bits->data = data;
    bits->length = length;
    bits->position = 0;
    bits->overflow = false;
}

/// The next `count` bits (0 to 32) without consuming them.
inline uint32_t chd_bits_peek(const ChdBits *bits, int count)
{
    if (count <= 0) return 0;
    // They lie in the 8 bytes from the current one; bytes past the end read
    // as zero.
    const size_t byte = bits->position >> 3;
    const uint8_t *p = bits->data + byte;
    uint64_t window = 0;
    if (byte < bits->length && bits->length - byte >= 8) {
        std::memcpy(&window, p, sizeof window);
        window = __builtin_bswap64(window); // the stream is most significant bit first
    } else {
        for (size_t i = 0; i < 8; ++i)
            window = window << 8 | (byte + i < bits->length ? p[i] : 0u);
    }
    const int used = int(bits->position & 7);
    return uint32_t((window << used) >> (64 - count));
}

inline void chd_bits_skip(ChdBits *bits, int count)
{
    bits->position += size_t(count);
    if (bits->position > bits->length * 8) bits->overflow = true;
}

inline uint32_t chd_bits_read(ChdBits *bits, int count)
{
    const uint32_t value = chd_bits_peek(bits, count);
    chd_bits_skip(bits, count);
    return value;
}

/// Bytes consumed so far, rounded up to whole bytes.
inline size_t chd_bits_bytes(const ChdBits *bits)
{
    return (bits->position + 7) / 8;
}

// Canonical Huffman decoder with up to 256 symbols and codes of up to 16 bits.
enum { CHD_HUFF_MAX_CODES = 256, CHD_HUFF_MAX_BITS = 16 };
struct ChdHuffman {
    int num_codes;
    int max_bits;
    uint8_t lengths[CHD_HUFF_MAX_CODES];
    uint32_t codes[CHD_HUFF_MAX_CODES];
    uint32_t *lookup; // 1 << max_bits entries: symbol << 5 | length; 0 = no code
};
/// Starts a code of `num_codes` symbols; `lookup` is the caller's table of
/// 1 << max_bits entries (the map's code needs 256, the huff codec's 65536).
void chd_huff_init(ChdHuffman *huff, int num_codes, int max_bits, uint32_t *lookup);
/// Code lengths written as small run-length groups (the hunk map's form). 0 or -1.
int chd_huff_import_rle(ChdHuffman *huff, ChdBits *bits);
/// Code lengths written through a second small Huffman code (the huff codec's form). 0 or -1.
int chd_huff_import_huffman(ChdHuffman *huff, ChdBits *bits);
/// Assigns codes from the lengths and fills the lookup table. 0 or -1.
int chd_huff_build(ChdHuffman *huff);
inline int chd_huff_decode(const ChdHuffman *huff, ChdBits *bits)
{
    const uint32_t entry = huff->lookup[chd_bits_peek(bits, huff->max_bits)];
    if (entry == 0) return -1;
    chd_bits_skip(bits, int(entry & 0x1F));
    return int(entry >> 5);
}

/// CRC-16 (polynomial 0x1021, initial 0xFFFF) that CHD uses for its map and hunks.
uint16_t chd_crc16(const uint8_t *data, size_t length);
/// The same CRC over bytes given in pieces: begin, update with each piece in turn.
inline uint16_t chd_crc16_begin(void)
{
    return 0xFFFF;
}
uint16_t chd_crc16_update(uint16_t crc, const uint8_t *data, size_t length);

/// Puts back the sync pattern and the P and Q error correction codes of a
/// 2352-byte Mode 1 or Mode 2 sector (Mode 2 codes skip the address bytes).
void chd_cd_restore_sector(uint8_t *sector);

/// LZMA models of one decoder (the lzma and cdlz codecs).
struct ChdLzma;
ChdLzma *chd_lzma_new(void);
void chd_lzma_free(ChdLzma *lzma);
/// Bytes of one decoder, for a caller that places it in memory of its own
/// (16-byte aligned, freed by that caller, not by chd_lzma_free).
size_t chd_lzma_size(void);
ChdLzma *chd_lzma_at(void *memory);
/// Decodes a raw LZMA stream (lc 3, lp 0, pb 2, no end marker needed) that
/// fills exactly `destlen` bytes, reading no byte past `srclen`. 0 or -1.
int chd_lzma_decode(ChdLzma *lzma, const uint8_t *src, size_t srclen, uint8_t *dest,
                    size_t destlen);

/// The decoders and buffers of one image, kept from hunk to hunk. Used by one
/// thread at a time, like the image.
struct ChdCodecState;
/// A state for hunks of `hunkbytes` bytes; null when out of memory.
ChdCodecState *chd_codec_state_new(uint32_t hunkbytes);
/// Frees the state and its decoders; safe with null.
void chd_codec_state_free(ChdCodecState *state);
/// Decompresses one hunk (the state's hunk size) with the codec `tag` into
/// `dest`. 0 on success, -1 when the codec is unknown or the data is bad.
int chd_codec_decompress(ChdCodecState *state, uint32_t tag, const uint8_t *src, size_t srclen,
                         uint8_t *dest);
/// True for the codec tags the reader can decompress.
bool chd_codec_known(uint32_t tag);
