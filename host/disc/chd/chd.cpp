// CHD v5 files: header, hunk map (compressed or plain), metadata and hunk reads.
#include "host/disc/chd/chd.h"
#include "host/disc/chd/chd_internal.h"

#include <cstdlib>
#include <cstring>

namespace
{

enum : uint8_t {
    // Hunk kinds of the decoded map.
    kMapCodec0 = 0,
    kMapCodec3 = 3,
    kMapNone = 4,
    kMapSelf = 5,
    kMapParent = 6,
    // Extra codes of the compressed map only.
    kMapRleSmall = 7,
    kMapRleLarge = 8,
    kMapSelf0 = 9,
    kMapSelf1 = 10,
    kMapParentSelf = 11,
    kMapParent0 = 12,
    kMapParent1 = 13,
};
enum { kHeaderBytes = 124, kMapEntryBytes = 12, kMapHeadBytes = 16 };
// The most hunks the reader takes: a CD holds at most 100 minutes, 450,000
// frames, and a hunk holds at least one frame. The cap keeps what a hostile
// header can make the reader allocate for its map near 6 MB.
constexpr uint64_t kMaxHunks = uint64_t(1) << 19;
// Metadata entries a chain may hold: a CD has one per track.
constexpr uint64_t kMaxMetadataEntries = 4096;

uint32_t be32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint64_t be48(const uint8_t *p)
{
    return uint64_t(be32(p)) << 16 | uint64_t(p[4]) << 8 | p[5];
}
uint64_t be64(const uint8_t *p)
{
    return uint64_t(be32(p)) << 32 | be32(p + 4);
}

void put_be32(uint8_t *p, uint32_t v)
{
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}
void put_be64(uint8_t *p, uint64_t v)
{
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

bool read_at(FILE *file, uint64_t offset, void *buffer, size_t length)
{
    if (offset > uint64_t(INT64_MAX)) return false;
    if (fseeko(file, off_t(offset), SEEK_SET) != 0) return false;
    return fread(buffer, 1, length, file) == length;
}

} // namespace

struct chd_file {
    FILE *file;
    uint64_t file_size;
    chd_header header;
    uint8_t *map;        // totalhunks entries of 12 bytes: kind, u24 length, u48 offset, u16 crc
    uint8_t *compressed; // one compressed hunk
    ChdCodecState *codecs;
};

namespace
{

// Plain map: one u32 per hunk, the hunk's offset in hunk units (0 = zero-filled).
chd_error decode_plain_map(chd_file *chd)
{
    const uint32_t hunks = chd->header.totalhunks;
    uint8_t *raw = static_cast<uint8_t *>(std::malloc(size_t(hunks) * 4));
    if (!raw) return CHDERR_OUT_OF_MEMORY;
    chd_error err = CHDERR_NONE;
    if (!read_at(chd->file, chd->header.mapoffset, raw, size_t(hunks) * 4)) err = CHDERR_READ_ERROR;
    for (uint32_t h = 0; err == CHDERR_NONE && h < hunks; ++h) {
        uint8_t *e = chd->map + size_t(h) * kMapEntryBytes;
        const uint64_t offset = uint64_t(be32(raw + size_t(h) * 4)) * chd->header.hunkbytes;
        e[0] = kMapNone;
        for (int i = 0; i < 6; ++i)
            e[4 + i] = uint8_t(offset >> (40 - 8 * i));
    }
    std::free(raw);
    return err;
}

// Pass 1 of the compressed map: the kind of every hunk, with runs of the
// previous kind. With a null `map` it only checks that the codes cover every
// hunk before the map's bits run out, so a header that claims more hunks than
// its map describes is refused before the map is allocated. 0 or -1.
int decode_map_kinds(const ChdHuffman *huff, ChdBits *bits, uint32_t hunks, uint8_t *map)
{
    uint8_t last = 0;
    uint32_t h = 0;
    while (h < hunks) {
        const int v = chd_huff_decode(huff, bits);
        uint32_t count = 1;
        if (v == kMapRleSmall) {
            const int extra = chd_huff_decode(huff, bits);
            if (extra < 0) return -1;
            count += 2 + uint32_t(extra);
        } else if (v == kMapRleLarge) {
            const int high = chd_huff_decode(huff, bits);
            const int low = chd_huff_decode(huff, bits);
            if (high < 0 || low < 0) return -1;
            count += 2 + 16 + (uint32_t(high) << 4) + uint32_t(low);
        } else if (v >= 0) {
            last = uint8_t(v);
        }
        if (v < 0 || bits->overflow) return -1;
        if (count > hunks - h) count = hunks - h;
        if (map)
            for (uint32_t i = 0; i < count; ++i)
                map[size_t(h + i) * kMapEntryBytes] = last;
        h += count;
    }
    return 0;
}

// Reads the compressed map's header and bits and checks pass 1 before
// anything the size of the hunk count is allocated; then fills chd->map.
chd_error decode_compressed_map(chd_file *chd)
{
    uint8_t head[kMapHeadBytes];
    if (!read_at(chd->file, chd->header.mapoffset, head, sizeof head)) return CHDERR_READ_ERROR;
    const uint32_t map_bytes = be32(head);
    uint64_t offset = be48(head + 4);
    const uint16_t map_crc = uint16_t(head[10] << 8 | head[11]);
    const int length_bits = head[12], self_bits = head[13], parent_bits = head[14];
    if (map_bytes > chd->file_size - chd->header.mapoffset - sizeof head || length_bits > 32 ||
        self_bits > 32 || parent_bits > 32)
        return CHDERR_INVALID_FILE;
    uint8_t *packed = static_cast<uint8_t *>(std::malloc(map_bytes ? map_bytes : 1));
    ChdHuffman *huff = static_cast<ChdHuffman *>(std::malloc(sizeof(ChdHuffman)));
    chd_error err = CHDERR_NONE;
    if (!packed || !huff)
        err = CHDERR_OUT_OF_MEMORY;
    else if (!read_at(chd->file, chd->header.mapoffset + sizeof head, packed, map_bytes))
        err = CHDERR_READ_ERROR;

    ChdBits bits;
    chd_bits_init(&bits, packed, map_bytes);
    const uint32_t hunks = chd->header.totalhunks;
    if (err == CHDERR_NONE) {
        chd_huff_init(huff, 16, 8);
        if (chd_huff_import_rle(huff, &bits) != 0) err = CHDERR_INVALID_FILE;
    }
    const ChdBits kinds_start = bits;
    if (err == CHDERR_NONE && decode_map_kinds(huff, &bits, hunks, nullptr) != 0)
        err = CHDERR_INVALID_FILE;
    if (err == CHDERR_NONE) {
        chd->map = static_cast<uint8_t *>(std::calloc(hunks, kMapEntryBytes));
        if (!chd->map) err = CHDERR_OUT_OF_MEMORY;
    }
    if (err == CHDERR_NONE) {
        bits = kinds_start;
        decode_map_kinds(huff, &bits, hunks, chd->map);
    }
    // Pass 2: lengths, offsets and checksums; stops where the map's bits end.
    uint64_t last_self = 0, last_parent = 0;
    const uint64_t units_per_hunk = chd->header.hunkbytes / chd->header.unitbytes;
    for (uint32_t h = 0; err == CHDERR_NONE && h < hunks; ++h) {
        uint8_t *e = chd->map + size_t(h) * kMapEntryBytes;
        uint8_t kind = e[0];
        uint32_t length = 0;
        uint64_t at = offset;
        uint16_t crc = 0;
        switch (kind) {
        case kMapNone:
            length = chd->header.hunkbytes;
            offset += length;
            crc = uint16_t(chd_bits_read(&bits, 16));
            break;
        case kMapSelf:
            last_self = at = chd_bits_read(&bits, self_bits);
            break;
        case kMapParent:
            last_parent = at = chd_bits_read(&bits, parent_bits);
            break;
        case kMapSelf1:
            ++last_self;
            [[fallthrough]];
        case kMapSelf0:
            kind = kMapSelf;
            at = last_self;
            break;
        case kMapParentSelf:
            kind = kMapParent;
            at = last_parent = uint64_t(h) * units_per_hunk;
            break;
        case kMapParent1:
            last_parent += units_per_hunk;
            [[fallthrough]];
        case kMapParent0:
            kind = kMapParent;
            at = last_parent;
            break;
        default:
            if (kind > kMapCodec3) {
                err = CHDERR_INVALID_FILE;
                break;
            }
            length = chd_bits_read(&bits, length_bits);
            offset += length;
            crc = uint16_t(chd_bits_read(&bits, 16));
            break;
        }
        // Every stored hunk must lie inside the file; a compressed one holds
        // at least one byte and never more than the hunk it stands for.
        const bool stored = kind <= kMapNone;
        if (bits.overflow || (stored && (at > chd->file_size || length > chd->file_size - at)) ||
            (kind <= kMapCodec3 && (length == 0 || length > chd->header.hunkbytes)))
            err = CHDERR_INVALID_FILE;
        // The entry in the file's byte order (its CRC covers that form):
        // kind, u24 length, u48 offset, u16 CRC, all big-endian.
        const uint64_t head =
            uint64_t(kind) << 56 | uint64_t(length & 0xFFFFFF) << 32 | uint32_t(at >> 16);
        const uint32_t tail = uint32_t(at & 0xFFFF) << 16 | crc;
        put_be64(e, head);
        put_be32(e + 8, tail);
    }
    if (err == CHDERR_NONE && chd_crc16(chd->map, size_t(hunks) * kMapEntryBytes) != map_crc)
        err = CHDERR_INVALID_FILE;
    std::free(packed);
    std::free(huff);
    return err;
}

} // namespace

chd_error chd_open_file(FILE *file, int mode, chd_file *parent, chd_file **out)
{
    if (!out) return CHDERR_INVALID_PARAMETER;
    *out = nullptr;
    if (!file || mode != CHD_OPEN_READ) return CHDERR_INVALID_PARAMETER;
    if (parent) return CHDERR_UNSUPPORTED_FORMAT;
    uint8_t raw[kHeaderBytes];
    if (fseeko(file, 0, SEEK_END) != 0) return CHDERR_READ_ERROR;
    const off_t end = ftello(file);
    if (end < 0 || !read_at(file, 0, raw, sizeof raw)) return CHDERR_INVALID_FILE;
    if (std::memcmp(raw, "MComprHD", 8) != 0) return CHDERR_INVALID_FILE;
    if (be32(raw + 12) != 5) return CHDERR_UNSUPPORTED_VERSION;
    if (be32(raw + 8) != kHeaderBytes) return CHDERR_INVALID_FILE;

    chd_header h{};
    h.length = kHeaderBytes;
    h.version = 5;
    for (int i = 0; i < 4; ++i)
        h.compression[i] = be32(raw + 16 + 4 * i);
    h.logicalbytes = be64(raw + 32);
    h.mapoffset = be64(raw + 40);
    h.metaoffset = be64(raw + 48);
    h.hunkbytes = be32(raw + 56);
    h.unitbytes = be32(raw + 60);
    if (h.hunkbytes == 0 || h.unitbytes == 0 || h.hunkbytes % h.unitbytes != 0 ||
        h.hunkbytes > (1u << 24))
        return CHDERR_INVALID_FILE;
    // Sizes are checked against the file and the reader's limits before
    // anything their size is allocated: the map must lie inside the file
    // after the header, and a plain map holds 4 bytes for every hunk.
    const uint64_t file_size = uint64_t(end);
    const uint64_t hunks = h.logicalbytes / h.hunkbytes + (h.logicalbytes % h.hunkbytes != 0);
    const uint64_t map_bytes = h.compression[0] == 0 ? hunks * 4 : uint64_t(kMapHeadBytes);
    if (hunks == 0 || hunks > kMaxHunks || h.mapoffset < kHeaderBytes || h.mapoffset > file_size ||
        map_bytes > file_size - h.mapoffset ||
        (h.metaoffset != 0 && (h.metaoffset < kHeaderBytes || h.metaoffset >= file_size)))
        return CHDERR_INVALID_FILE;
    h.totalhunks = uint32_t(hunks);
    for (int i = 0; i < 4; ++i)
        if (h.compression[i] != 0 && !chd_codec_known(h.compression[i]))
            return CHDERR_UNSUPPORTED_FORMAT;

    chd_file *chd = static_cast<chd_file *>(std::calloc(1, sizeof(chd_file)));
    if (!chd) return CHDERR_OUT_OF_MEMORY;
    chd->file = file;
    chd->file_size = file_size;
    chd->header = h;
    chd->compressed = static_cast<uint8_t *>(std::malloc(h.hunkbytes));
    chd->codecs = chd_codec_state_new(h.hunkbytes);
    if (h.compression[0] == 0)
        chd->map = static_cast<uint8_t *>(std::calloc(size_t(hunks), kMapEntryBytes));
    chd_error err = !chd->compressed || !chd->codecs || (h.compression[0] == 0 && !chd->map)
                        ? CHDERR_OUT_OF_MEMORY
                    : h.compression[0] == 0 ? decode_plain_map(chd)
                                            : decode_compressed_map(chd);
    if (err != CHDERR_NONE) {
        chd_close(chd);
        return err;
    }
    *out = chd;
    return CHDERR_NONE;
}

void chd_close(chd_file *chd)
{
    if (!chd) return;
    std::free(chd->map);
    std::free(chd->compressed);
    chd_codec_state_free(chd->codecs);
    std::free(chd);
}

const chd_header *chd_get_header(chd_file *chd)
{
    return chd ? &chd->header : nullptr;
}

chd_error chd_get_metadata(chd_file *chd, uint32_t searchtag, uint32_t searchindex, void *output,
                           uint32_t outputlen, uint32_t *resultlen, uint32_t *resulttag,
                           uint8_t *resultflags)
{
    if (!chd) return CHDERR_INVALID_PARAMETER;
    uint64_t offset = chd->header.metaoffset;
    // Entries form a chain; a chain longer than the file could hold, or than
    // any disc needs, is a loop.
    for (uint64_t guard = 0;
         offset != 0 && guard < chd->file_size / 16 + 1 && guard < kMaxMetadataEntries; ++guard) {
        uint8_t head[16];
        if (offset > chd->file_size || !read_at(chd->file, offset, head, sizeof head))
            return CHDERR_READ_ERROR;
        const uint32_t tag = be32(head);
        const uint32_t length = uint32_t(head[5]) << 16 | uint32_t(head[6]) << 8 | head[7];
        if (tag == searchtag && searchindex-- == 0) {
            const uint32_t n = length < outputlen ? length : outputlen;
            if (n && (!output || !read_at(chd->file, offset + 16, output, n)))
                return CHDERR_READ_ERROR;
            if (resultlen) *resultlen = length;
            if (resulttag) *resulttag = tag;
            if (resultflags) *resultflags = head[4];
            return CHDERR_NONE;
        }
        offset = be64(head + 8);
    }
    return CHDERR_METADATA_NOT_FOUND;
}

chd_error chd_read(chd_file *chd, uint32_t hunknum, void *buffer)
{
    if (!chd || !buffer) return CHDERR_INVALID_PARAMETER;
    // A map entry may point at an earlier hunk; follow at most a few links.
    for (int depth = 0; depth < 16; ++depth) {
        if (hunknum >= chd->header.totalhunks) return CHDERR_HUNK_OUT_OF_RANGE;
        const uint8_t *e = chd->map + size_t(hunknum) * kMapEntryBytes;
        const uint32_t length = uint32_t(e[1]) << 16 | uint32_t(e[2]) << 8 | e[3];
        const uint64_t offset = be48(e + 4);
        const uint16_t crc = uint16_t(e[10] << 8 | e[11]);
        uint8_t *out = static_cast<uint8_t *>(buffer);
        switch (e[0]) {
        case kMapNone:
            if (chd->header.compression[0] == 0 && offset == 0) {
                std::memset(out, 0, chd->header.hunkbytes);
                return CHDERR_NONE;
            }
            if (!read_at(chd->file, offset, out, chd->header.hunkbytes)) return CHDERR_READ_ERROR;
            if (chd->header.compression[0] != 0 && chd_crc16(out, chd->header.hunkbytes) != crc)
                return CHDERR_DECOMPRESSION_ERROR;
            return CHDERR_NONE;
        case kMapSelf:
            if (offset >= hunknum) return CHDERR_INVALID_FILE;
            hunknum = uint32_t(offset);
            continue;
        case kMapParent:
            return CHDERR_REQUIRES_PARENT;
        default:
            if (length > chd->header.hunkbytes ||
                !read_at(chd->file, offset, chd->compressed, length))
                return CHDERR_READ_ERROR;
            if (chd_codec_decompress(chd->codecs, chd->header.compression[e[0]], chd->compressed,
                                     length, out) != 0 ||
                chd_crc16(out, chd->header.hunkbytes) != crc)
                return CHDERR_DECOMPRESSION_ERROR;
            return CHDERR_NONE;
        }
    }
    return CHDERR_INVALID_FILE;
}
