// Internals of the CHD reader shared by its map decoder and its codecs.
#pragma once

#include <cstddef>
#include <cstdint>

// MSB-first bit reader; bits past the end read as zero and set `overflow`.
struct ChdBits {
    const uint8_t *data;
    size_t length;   // bytes
    size_t position; // bits consumed
    bool overflow;
};
void chd_bits_init(ChdBits *bits, const uint8_t *data, size_t length);
uint32_t chd_bits_peek(const ChdBits *bits, int count);
void chd_bits_skip(ChdBits *bits, int count);
uint32_t chd_bits_read(ChdBits *bits, int count);
/// Bytes consumed so far, rounded up to whole bytes.
size_t chd_bits_bytes(const ChdBits *bits);

// Canonical Huffman decoder with up to 256 symbols and codes of up to 16 bits.
enum { CHD_HUFF_MAX_CODES = 256, CHD_HUFF_MAX_BITS = 16 };
struct ChdHuffman {
    int num_codes;
    int max_bits;
    uint8_t lengths[CHD_HUFF_MAX_CODES];
    uint32_t codes[CHD_HUFF_MAX_CODES];
    uint32_t lookup[1u << CHD_HUFF_MAX_BITS]; // symbol << 5 | length; 0 = no code
};
void chd_huff_init(ChdHuffman *huff, int num_codes, int max_bits);
/// Code lengths written as small run-length groups (the hunk map's form). 0 or -1.
int chd_huff_import_rle(ChdHuffman *huff, ChdBits *bits);
/// Code lengths written through a second small Huffman code (the huff codec's form). 0 or -1.
int chd_huff_import_huffman(ChdHuffman *huff, ChdBits *bits);
/// Assigns codes from the lengths and fills the lookup table. 0 or -1.
int chd_huff_build(ChdHuffman *huff);
int chd_huff_decode(const ChdHuffman *huff, ChdBits *bits);

/// CRC-16 (polynomial 0x1021, initial 0xFFFF) that CHD uses for its map and hunks.
uint16_t chd_crc16(const uint8_t *data, size_t length);

/// Puts back the sync pattern and the P and Q error correction codes of a
/// 2352-byte Mode 1 or Mode 2 sector (Mode 2 codes skip the address bytes).
void chd_cd_restore_sector(uint8_t *sector);

/// LZMA models of one decoder (the lzma and cdlz codecs).
struct ChdLzma;
ChdLzma *chd_lzma_new(void);
void chd_lzma_free(ChdLzma *lzma);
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
