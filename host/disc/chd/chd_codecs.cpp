// Hunk codecs of CHD images: the plain ones over zlib, our LZMA decoder
// (chd_lzma.cpp), libzstd and libFLAC, the huff codec, and the CD codecs that
// split a hunk of 2448-byte frames into sector data and subchannel data
// compressed separately. The decoders live as long as the image: setting a
// decoder up costs more than a hunk of data takes to decode.
#include "host/disc/chd/chd.h"
#include "host/disc/chd/chd_internal.h"
#include "host/disc/chd/chd_memory.h"

#include <FLAC/stream_decoder.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

enum { kFrameBytes = 2448, kSectorBytes = 2352, kSubBytes = 96 };
enum { kFlacHeaderBytes = 42 };

// What the FLAC callbacks see of the hunk being decoded.
struct FlacInput {
    uint8_t header[kFlacHeaderBytes];
    const uint8_t *src;
    size_t srclen;
    size_t position; // over header + src
    uint8_t *out;
    size_t samples_wanted;
    size_t samples_done;
    bool big_endian;
    bool failed;
};

} // namespace

// zlib's state for one stream fits this (about 7 KB on 64-bit builds); the
// window, which a stream decoded in one call never needs, and anything
// larger come from the heap.
enum { kZlibArena = 8192 };

struct ChdCodecState {
    size_t block; // bytes of the one block holding this record and its buffers
    uint32_t hunkbytes;
    uint8_t *subcode; // a hunk's subchannel data (CD codecs)
    uint8_t *zlib_arena;
    size_t zlib_used;
    z_stream zlib;
    bool zlib_ready;
    ChdLzma *lzma;
    ZSTD_DCtx *zstd;
    FLAC__StreamDecoder *flac;
    bool flac_ready;
    FlacInput flac_in;
};

namespace
{

voidpf zlib_alloc(voidpf opaque, uInt items, uInt size)
{
    ChdCodecState *st = static_cast<ChdCodecState *>(opaque);
    const size_t bytes = (size_t(items) * size + 15) & ~size_t(15);
    if (bytes <= kZlibArena - st->zlib_used) {
        void *memory = st->zlib_arena + st->zlib_used;
        st->zlib_used += bytes;
        return memory;
    }
    return std::calloc(items, size);
}

void zlib_free(voidpf opaque, voidpf memory)
{
    ChdCodecState *st = static_cast<ChdCodecState *>(opaque);
    const uint8_t *p = static_cast<const uint8_t *>(memory);
    if (p < st->zlib_arena || p >= st->zlib_arena + kZlibArena) std::free(memory);
}

int inflate_raw(ChdCodecState *st, const uint8_t *src, size_t srclen, uint8_t *dest, size_t destlen)
{
    z_stream &z = st->zlib;
    if (!st->zlib_ready) {
        z = z_stream{};
        z.zalloc = zlib_alloc;
        z.zfree = zlib_free;
        z.opaque = st;
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return -1;
        st->zlib_ready = true;
    } else if (inflateReset(&z) != Z_OK) {
        return -1;
    }
    z.next_in = const_cast<Bytef *>(src);
    z.avail_in = uInt(srclen);
    z.next_out = dest;
    z.avail_out = uInt(destlen);
    const int rc = inflate(&z, Z_FINISH);
    return (rc == Z_STREAM_END || rc == Z_OK || rc == Z_BUF_ERROR) && z.total_out == destlen ? 0
                                                                                             : -1;
}

int lzma_raw(ChdCodecState *st, const uint8_t *src, size_t srclen, uint8_t *dest, size_t destlen)
{
    return chd_lzma_decode(st->lzma, src, srclen, dest, destlen);
}

int zstd_raw(ChdCodecState *st, const uint8_t *src, size_t srclen, uint8_t *dest, size_t destlen)
{
    if (!st->zstd) st->zstd = ZSTD_createDCtx();
    if (!st->zstd) return -1;
    const size_t n = ZSTD_decompressDCtx(st->zstd, dest, destlen, src, srclen);
    return (!ZSTD_isError(n) && n == destlen) ? 0 : -1;
}

int huff_raw(ChdCodecState *, const uint8_t *src, size_t srclen, uint8_t *dest, size_t destlen)
{
    static thread_local ChdHuffman s_huff;
    static thread_local uint32_t s_lookup[1u << CHD_HUFF_MAX_BITS];
    ChdBits bits;
    chd_bits_init(&bits, src, srclen);
    chd_huff_init(&s_huff, 256, 16, s_lookup);
    if (chd_huff_import_huffman(&s_huff, &bits) != 0) return -1;
    for (size_t i = 0; i < destlen; ++i) {
        const int v = chd_huff_decode(&s_huff, &bits);
        if (v < 0) return -1;
        dest[i] = uint8_t(v);
    }
    return bits.overflow ? -1 : 0;
}

// --- FLAC: the hunk holds bare frames; a stream header is made up in front ---

uint32_t flac_block_size(uint32_t bytes)
{
    uint32_t size = bytes / 4;
    while (size > 2048)
        size /= 2;
    return size;
}

FLAC__StreamDecoderReadStatus flac_read(const FLAC__StreamDecoder *, FLAC__byte buffer[],
                                        size_t *bytes, void *user)
{
    FlacInput *in = static_cast<FlacInput *>(user);
    size_t n = 0;
    if (in->position < kFlacHeaderBytes) {
        n = kFlacHeaderBytes - in->position;
        if (n > *bytes) n = *bytes;
        std::memcpy(buffer, in->header + in->position, n);
        in->position += n;
    }
    const size_t at = in->position - kFlacHeaderBytes;
    if (n < *bytes && at < in->srclen) {
        size_t more = in->srclen - at;
        if (more > *bytes - n) more = *bytes - n;
        std::memcpy(buffer + n, in->src + at, more);
        in->position += more;
        n += more;
    }
    *bytes = n;
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                  : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderTellStatus flac_tell(const FLAC__StreamDecoder *, FLAC__uint64 *offset,
                                        void *user)
{
    *offset = static_cast<FlacInput *>(user)->position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                          const FLAC__int32 *const buffer[], void *user)
{
    FlacInput *in = static_cast<FlacInput *>(user);
    const unsigned count = frame->header.blocksize;
    if (frame->header.channels != 2 || in->samples_done + count > in->samples_wanted) {
        in->failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    uint8_t *p = in->out + in->samples_done * 4;
    const FLAC__int32 *left = buffer[0], *right = buffer[1];
    const int high = in->big_endian ? 0 : 1;
    for (unsigned i = 0; i < count; ++i, p += 4) {
        const uint16_t l = uint16_t(left[i]), r = uint16_t(right[i]);
        p[high] = uint8_t(l >> 8);
        p[1 - high] = uint8_t(l);
        p[2 + high] = uint8_t(r >> 8);
        p[3 - high] = uint8_t(r);
    }
    in->samples_done += count;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flac_error(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *user)
{
    static_cast<FlacInput *>(user)->failed = true;
}

// Readies the image's FLAC decoder for a new stream: set up once, then reset
// for each hunk (a reset keeps the decoder's buffers). 0 or -1.
int flac_ready(ChdCodecState *st)
{
    if (st->flac_ready && FLAC__stream_decoder_reset(st->flac)) return 0;
    if (st->flac_ready) FLAC__stream_decoder_finish(st->flac);
    st->flac_ready = false;
    if (!st->flac) st->flac = FLAC__stream_decoder_new();
    if (!st->flac || FLAC__stream_decoder_init_stream(
                         st->flac, flac_read, nullptr, flac_tell, nullptr, nullptr, flac_write,
                         nullptr, flac_error, &st->flac_in) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return -1;
    st->flac_ready = true;
    return 0;
}

// Decodes stereo 16-bit samples filling `destlen` bytes; `consumed` gets the
// bytes of `src` that the frames used. 0 or -1.
int flac_raw(ChdCodecState *st, const uint8_t *src, size_t srclen, uint8_t *dest, size_t destlen,
             uint32_t block, bool big_endian, size_t *consumed)
{
    FlacInput &in = st->flac_in;
    in = FlacInput{};
    static const uint8_t kHeader[8] = {'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22};
    std::memcpy(in.header, kHeader, sizeof kHeader);
    in.header[8] = uint8_t(block >> 8);
    in.header[9] = uint8_t(block);
    in.header[10] = uint8_t(block >> 8);
    in.header[11] = uint8_t(block);
    // 44100 Hz, 2 channels, 16 bits, unknown length, no MD5.
    const uint8_t rate[4] = {0x0A, 0xC4, 0x42, 0xF0};
    std::memcpy(in.header + 18, rate, sizeof rate);
    in.src = src;
    in.srclen = srclen;
    in.out = dest;
    in.samples_wanted = destlen / 4;
    in.big_endian = big_endian;
    if (flac_ready(st) != 0) return -1;

    FLAC__StreamDecoder *decoder = st->flac;
    while (!in.failed && in.samples_done < in.samples_wanted) {
        if (!FLAC__stream_decoder_process_single(decoder)) break;
        if (FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM) break;
    }
    FLAC__uint64 position = 0;
    if (in.failed || in.samples_done != in.samples_wanted ||
        !FLAC__stream_decoder_get_decode_position(decoder, &position) ||
        position < kFlacHeaderBytes)
        return -1;
    *consumed = size_t(position - kFlacHeaderBytes);
    return *consumed <= srclen ? 0 : -1;
}

// --- CD frames: sector data and subchannel data back into 2448-byte frames ---

// The sector data of `frames` frames was decoded to the start of `dest`;
// spread it out into whole frames, last first so no sector is overwritten
// before it has moved, with each frame's subchannel data after its sector.
void cd_interleave(uint8_t *dest, const uint8_t *sub, uint32_t frames, const uint8_t *ecc_bits)
{
    for (uint32_t f = frames; f-- > 0;) {
        uint8_t *frame = dest + size_t(f) * kFrameBytes;
        std::memmove(frame, dest + size_t(f) * kSectorBytes, kSectorBytes);
        std::memcpy(frame + kSectorBytes, sub + size_t(f) * kSubBytes, kSubBytes);
        if (ecc_bits && (ecc_bits[f / 8] & (1u << (f % 8)))) chd_cd_restore_sector(frame);
    }
}

typedef int (*RawCodec)(ChdCodecState *, const uint8_t *, size_t, uint8_t *, size_t);

int cd_split(ChdCodecState *st, RawCodec base, RawCodec sub, const uint8_t *src, size_t srclen,
             uint8_t *dest, uint32_t hunkbytes)
{
    const uint32_t frames = hunkbytes / kFrameBytes;
    const size_t ecc_bytes = (frames + 7) / 8;
    const size_t len_bytes = hunkbytes < 65536 ? 2 : 3;
    const size_t header = ecc_bytes + len_bytes;
    if (srclen < header) return -1;
    size_t base_len = (size_t(src[ecc_bytes]) << 8) | src[ecc_bytes + 1];
    if (len_bytes == 3) base_len = (base_len << 8) | src[ecc_bytes + 2];
    if (base_len > srclen - header) return -1;
    uint8_t *subcode = st->subcode;
    int rc = base(st, src + header, base_len, dest, size_t(frames) * kSectorBytes);
    if (rc == 0)
        rc = sub(st, src + header + base_len, srclen - header - base_len, subcode,
                 size_t(frames) * kSubBytes);
    if (rc == 0) cd_interleave(dest, subcode, frames, src);
    return rc;
}

int cd_flac(ChdCodecState *st, const uint8_t *src, size_t srclen, uint8_t *dest, uint32_t hunkbytes)
{
    const uint32_t frames = hunkbytes / kFrameBytes;
    const size_t data_bytes = size_t(frames) * kSectorBytes;
    size_t used = 0;
    int rc = flac_raw(st, src, srclen, dest, data_bytes, flac_block_size(uint32_t(data_bytes)),
                      true, &used);
    if (rc == 0)
        rc = inflate_raw(st, src + used, srclen - used, st->subcode, size_t(frames) * kSubBytes);
    if (rc == 0) cd_interleave(dest, st->subcode, frames, nullptr);
    return rc;
}

} // namespace

ChdCodecState *chd_codec_state_new(uint32_t hunkbytes)
{
    // One block: this record, the subchannel buffer, the LZMA models and
    // zlib's state, which most images need from their first hunk on.
    const size_t subcode_at = (sizeof(ChdCodecState) + 63) & ~size_t(63);
    const size_t subcode = size_t(hunkbytes) / kFrameBytes * kSubBytes + 1;
    const size_t lzma_at = (subcode_at + subcode + 63) & ~size_t(63);
    const size_t zlib_at = (lzma_at + chd_lzma_size() + 63) & ~size_t(63);
    const size_t block = zlib_at + kZlibArena;
    uint8_t *memory = static_cast<uint8_t *>(chd_alloc_present(block));
    if (!memory) return nullptr;
    ChdCodecState *st = new (memory) ChdCodecState{};
    st->block = block;
    st->hunkbytes = hunkbytes;
    st->subcode = memory + subcode_at;
    st->lzma = chd_lzma_at(memory + lzma_at);
    st->zlib_arena = memory + zlib_at;
    return st;
}

void chd_codec_state_free(ChdCodecState *st)
{
    if (!st) return;
    if (st->zlib_ready) inflateEnd(&st->zlib);
    ZSTD_freeDCtx(st->zstd);
    if (st->flac) {
        if (st->flac_ready) FLAC__stream_decoder_finish(st->flac);
        FLAC__stream_decoder_delete(st->flac);
    }
    chd_free_present(st, st->block);
}

bool chd_codec_known(uint32_t tag)
{
    static const char kTags[][5] = {"zlib", "lzma", "zstd", "huff", "flac",
                                    "cdzl", "cdlz", "cdzs", "cdfl"};
    for (const char *t : kTags)
        if (tag == CHD_MAKE_TAG(t[0], t[1], t[2], t[3])) return true;
    return false;
}

int chd_codec_decompress(ChdCodecState *st, uint32_t tag, const uint8_t *src, size_t srclen,
                         uint8_t *dest)
{
    const uint32_t hunkbytes = st->hunkbytes;
    switch (tag) {
    case CHD_MAKE_TAG('z', 'l', 'i', 'b'):
        return inflate_raw(st, src, srclen, dest, hunkbytes);
    case CHD_MAKE_TAG('l', 'z', 'm', 'a'):
        return lzma_raw(st, src, srclen, dest, hunkbytes);
    case CHD_MAKE_TAG('z', 's', 't', 'd'):
        return zstd_raw(st, src, srclen, dest, hunkbytes);
    case CHD_MAKE_TAG('h', 'u', 'f', 'f'):
        return huff_raw(st, src, srclen, dest, hunkbytes);
    case CHD_MAKE_TAG('f', 'l', 'a', 'c'): {
        if (srclen < 1 || (src[0] != 'L' && src[0] != 'B')) return -1;
        size_t used = 0;
        return flac_raw(st, src + 1, srclen - 1, dest, hunkbytes, flac_block_size(hunkbytes),
                        src[0] == 'B', &used);
    }
    case CHD_MAKE_TAG('c', 'd', 'z', 'l'):
        return cd_split(st, inflate_raw, inflate_raw, src, srclen, dest, hunkbytes);
    case CHD_MAKE_TAG('c', 'd', 'l', 'z'):
        return cd_split(st, lzma_raw, inflate_raw, src, srclen, dest, hunkbytes);
    case CHD_MAKE_TAG('c', 'd', 'z', 's'):
        return cd_split(st, zstd_raw, zstd_raw, src, srclen, dest, hunkbytes);
    case CHD_MAKE_TAG('c', 'd', 'f', 'l'):
        return cd_flac(st, src, srclen, dest, hunkbytes);
    default:
        return -1;
    }
}
