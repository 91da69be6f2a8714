// CHD v5 files: header, hunk map (compressed or plain), metadata and hunk reads.
#include "host/disc/chd/chd.h"
#include "host/disc/chd/chd_internal.h"
#include "host/disc/chd/chd_memory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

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
// header can make the reader allocate for its map (a cursor every 64 hunks,
// or 4 bytes a hunk for a plain map the file must hold) near 2 MB.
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

// Reads go straight to the descriptor (one system call, no seek) when the
// stream has one; opening an image is mostly these calls.
bool read_at(FILE *file, uint64_t offset, void *buffer, size_t length)
{
    if (offset > uint64_t(INT64_MAX)) return false;
    const int fd = fileno(file);
    if (fd >= 0) {
        uint8_t *out = static_cast<uint8_t *>(buffer);
        while (length > 0) {
            const ssize_t n = pread(fd, out, length, off_t(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            out += n;
            offset += uint64_t(n);
            length -= size_t(n);
        }
        return true;
    }
    if (fseeko(file, off_t(offset), SEEK_SET) != 0) return false;
    return fread(buffer, 1, length, file) == length;
}

} // namespace

namespace
{

// MSB-first reader over a window of the map's bits, read into a buffer with
// kMapPad zero bytes after what it holds; bits past `end` read as zero.
struct MapBits {
    const uint8_t *data; // the window, null before one is read
    uint64_t position;   // bits consumed, from the window's first byte
    uint64_t end;        // bits the window holds
    uint64_t base;       // bit of the map at the window's first byte
};

// The next `count` bits (0 to 56) without consuming them.
inline uint64_t map_peek(const MapBits &b, int count)
{
    uint64_t window;
    std::memcpy(&window, b.data + (b.position >> 3), sizeof window);
    window = __builtin_bswap64(window) << (b.position & 7);
    return (window >> 1) >> (63 - count); // two shifts: count may be 0
}

// Where the compressed map's two bit streams stand before one hunk, and what
// the entries before it left behind: enough to decode the map from there on.
struct MapCursor {
    MapBits kinds;  // pass 1: a kind code per hunk, or a run of the last kind
    uint32_t run;   // hunks left in the current run
    uint8_t last;   // kind of the run
    MapBits fields; // pass 2: lengths, offsets and checksums
    uint64_t offset;
    uint64_t last_self;
    uint64_t last_parent;
    uint32_t hunk; // the hunk decoded next
};

// A cursor as kept for a group's first hunk: the bit positions stand in for
// the streams, whose bytes are read again from the file when needed.
struct MapMark {
    uint64_t kinds_bit;
    uint64_t fields_bit;
    uint64_t offset;
    uint64_t last_self;
    uint64_t last_parent;
    uint32_t run;
    uint8_t last;
};

// The map is decoded once when the image is opened (every entry is checked
// and the map's checksum compared) but only a mark every kMapGroup hunks is
// kept: the decoded map of a CD (12 bytes a hunk), or even its packed bits,
// is far larger, and fresh memory is what costs most at start-up. The map
// is read a window at a time into the buffer that later holds compressed
// hunks. A read decodes the group of the hunk it needs from the few hundred
// bytes of the map that group takes, and the last group decoded is kept.
constexpr uint32_t kMapGroup = 64;
// Bytes of each stream a group can take: a kind is at most three codes of
// 8 bits; the fields of a hunk at most 48 bits (a 32-bit length and a CRC).
constexpr size_t kKindsWindow = 3 * kMapGroup + 8;
constexpr size_t kFieldsWindow = 6 * kMapGroup + 8;
// Zero bytes kept after every window: a group is decoded with 8-byte loads
// and no test of where the window ends, and the streams' ends are checked
// after the group, by which time its fields may have run 6 bytes a hunk past.
constexpr size_t kMapPad = 6 * kMapGroup + 16;
// Least size of the buffer the windows share (a quarter for pass 1's codes,
// the rest for pass 2's fields); a larger hunk buffer gives larger windows.
constexpr size_t kMapScratch = 8192;
static_assert(kMapScratch / 4 >= kKindsWindow + kMapPad, "a group's codes fit a window");
static_assert(kMapScratch / 4 * 3 >= kFieldsWindow + kMapPad, "a group's fields fit a window");

} // namespace

struct chd_file {
    FILE *file;
    uint64_t file_size;
    chd_header header;
    uint32_t map_bytes; // bytes of the compressed map's bits, which follow its 16-byte header
    int length_bits, self_bits, parent_bits;
    uint32_t units_per_hunk;
    ChdHuffman code; // kinds of the compressed map
    uint32_t code_lookup[1 << 8];
    MapMark *marks; // the compressed map's state before hunks 0, kMapGroup, ...
    uint32_t group; // group decoded into `entries`, UINT32_MAX none
    uint8_t entries[kMapGroup * kMapEntryBytes]; // kind, u24 length, u48 offset, u16 crc
    uint8_t *compressed;                         // one compressed hunk, or the map's windows
    size_t scratch; // bytes of `compressed`: the hunk size, at least kMapScratch
    size_t block;   // bytes of the one block holding this record, the marks and `compressed`
    ChdCodecState *codecs;
};

namespace
{

// One code of pass 1 through the map's 8-bit lookup table; -1 for a bit
// pattern that is no code.
inline int next_symbol(const uint32_t *lookup, MapBits *kinds)
{
    const uint32_t entry = lookup[map_peek(*kinds, 8)];
    kinds->position += entry & 0x1F;
    return entry ? int(entry >> 5) : -1;
}

// Reads the next run of pass 1, a kind or a repeat of the last kind, into
// `c->run` hunks of `c->last`. -1 when the codes run out or make no sense.
int next_run(const uint32_t *lookup, MapCursor *c)
{
    const int v = next_symbol(lookup, &c->kinds);
    uint32_t count = 1;
    if (v == kMapRleSmall) {
        const int extra = next_symbol(lookup, &c->kinds);
        if (extra < 0) return -1;
        count += 2 + uint32_t(extra);
    } else if (v == kMapRleLarge) {
        const int high = next_symbol(lookup, &c->kinds);
        const int low = next_symbol(lookup, &c->kinds);
        if (high < 0 || low < 0) return -1;
        count += 2 + 16 + (uint32_t(high) << 4) + uint32_t(low);
    } else if (v >= 0) {
        c->last = uint8_t(v);
    }
    if (v < 0 || c->kinds.position > c->kinds.end) return -1;
    c->run = count;
    return 0;
}

// Makes `bits` hold `need` bytes from where it stands (or the rest of the
// map), reading the map from there into `window` (`size` bytes and kMapPad
// more) when it does not. A reader that ran past its window's end is left
// for its caller to refuse. false when the file cannot be read.
bool map_refill(const chd_file *chd, MapBits *bits, uint8_t *window, size_t size, size_t need)
{
    const uint64_t bit = bits->base + bits->position;
    const uint64_t held = (bits->base + bits->end) / 8; // map byte after the window
    if (bits->data &&
        (bits->position > bits->end || bit / 8 + need <= held || held >= chd->map_bytes))
        return true;
    const uint64_t byte = bit / 8;
    const size_t n = byte >= chd->map_bytes                   ? 0
                     : chd->map_bytes - byte < uint64_t(size) ? size_t(chd->map_bytes - byte)
                                                              : size;
    if (n && !read_at(chd->file, chd->header.mapoffset + kMapHeadBytes + byte, window, n))
        return false;
    std::memset(window + n, 0, kMapPad);
    *bits = MapBits{window, bit % 8, uint64_t(n) * 8, byte * 8};
    return true;
}

// The two windows in the image's scratch buffer.
uint8_t *kinds_window(const chd_file *chd, size_t *size)
{
    *size = chd->scratch / 4 - kMapPad;
    return chd->compressed;
}
uint8_t *fields_window(const chd_file *chd, size_t *size)
{
    *size = chd->scratch - chd->scratch / 4 - kMapPad;
    return chd->compressed + chd->scratch / 4;
}

// Pass 1 alone over every hunk: the codes must cover them all before the
// map's bits run out, so a header that claims more hunks than its map
// describes is refused before any entry is decoded (what was allocated by
// then is a mark per 64 hunks). Leaves `c` where pass 2 starts.
chd_error check_kinds(const chd_file *chd, MapCursor *c, uint32_t hunks)
{
    size_t size = 0;
    uint8_t *window = kinds_window(chd, &size);
    for (uint32_t h = 0; h < hunks;) {
        // A run takes at most three codes of 8 bits.
        if (!map_refill(chd, &c->kinds, window, size, 8)) return CHDERR_READ_ERROR;
        if (next_run(chd->code_lookup, c) != 0) return CHDERR_INVALID_FILE;
        // A run is consumed whole at once.
        const uint32_t take = c->run < hunks - h ? c->run : hunks - h;
        c->run -= take;
        h += take;
    }
    return CHDERR_NONE;
}

// Writes an entry in the file's byte order (the map's checksum covers that
// form): kind, u24 length, u48 offset, u16 CRC, all big-endian.
inline void put_entry(uint8_t *out, uint8_t kind, uint32_t length, uint64_t at, uint16_t crc)
{
    put_be64(out, uint64_t(kind) << 56 | uint64_t(length & 0xFFFFFF) << 32 | uint32_t(at >> 16));
    put_be32(out + 8, uint32_t(at & 0xFFFF) << 16 | crc);
}

// The entry of a hunk that is not compressed with one of the image's
// codecs: stored as is, a copy of another hunk, or a parent's. 0 or -1.
int other_entry(const chd_file *chd, MapCursor *c, uint8_t *out)
{
    uint8_t kind = c->last;
    uint32_t length = 0;
    uint64_t at = c->offset;
    uint16_t crc = 0;
    switch (kind) {
    case kMapNone:
        length = chd->header.hunkbytes;
        c->offset += length;
        crc = uint16_t(map_peek(c->fields, 16));
        c->fields.position += 16;
        break;
    case kMapSelf:
        c->last_self = at = map_peek(c->fields, chd->self_bits);
        c->fields.position += uint64_t(chd->self_bits);
        break;
    case kMapParent:
        c->last_parent = at = map_peek(c->fields, chd->parent_bits);
        c->fields.position += uint64_t(chd->parent_bits);
        break;
    case kMapSelf1:
        ++c->last_self;
        [[fallthrough]];
    case kMapSelf0:
        kind = kMapSelf;
        at = c->last_self;
        break;
    case kMapParentSelf:
        kind = kMapParent;
        at = c->last_parent = uint64_t(c->hunk) * chd->units_per_hunk;
        break;
    case kMapParent1:
        c->last_parent += chd->units_per_hunk;
        [[fallthrough]];
    case kMapParent0:
        kind = kMapParent;
        at = c->last_parent;
        break;
    default:
        return -1;
    }
    put_entry(out, kind, length, at, crc);
    return 0;
}

// Decodes the entries of `count` (at most kMapGroup) hunks from c->hunk on,
// pass 1 and pass 2 in step, into `out`, 12 bytes each, and checks them:
// every stored hunk lies inside the file, and a compressed one holds at
// least one byte and never more than the hunk it stands for. Opening an
// image runs this over every hunk: runs of one codec, most of a CD, take a
// short loop. 0 or -1.
int decode_entries(const chd_file *chd, MapCursor *cursor, uint32_t count, uint8_t *out)
{
    MapCursor c = *cursor;
    const uint64_t first_offset = c.offset;
    const uint32_t hunkbytes = chd->header.hunkbytes;
    const int field_bits = chd->length_bits + 16; // length, then CRC
    for (uint32_t left = count; left > 0;) {
        if (c.run == 0 && next_run(chd->code_lookup, &c) != 0) return -1;
        const uint32_t take = c.run < left ? c.run : left;
        c.run -= take;
        left -= take;
        const uint8_t kind = c.last;
        if (kind <= kMapCodec3) {
            uint64_t offset = c.offset, position = c.fields.position;
            for (uint32_t i = 0; i < take; ++i, out += kMapEntryBytes) {
                const MapBits at{c.fields.data, position, 0, 0};
                const uint64_t v = map_peek(at, field_bits);
                position += uint64_t(field_bits);
                const uint32_t length = uint32_t(v >> 16);
                if (length - 1 >= hunkbytes) return -1;
                put_entry(out, kind, length, offset, uint16_t(v));
                offset += length;
            }
            c.offset = offset;
            c.fields.position = position;
            c.hunk += take;
        } else {
            for (uint32_t i = 0; i < take; ++i, out += kMapEntryBytes, ++c.hunk)
                if (other_entry(chd, &c, out) != 0) return -1;
        }
    }
    // Both only grow: a stream that ran out, or a stored hunk that ends past
    // the file, shows at the end of the group (the offset moves with every
    // stored hunk, and with nothing else).
    if (c.fields.position > c.fields.end || (c.offset != first_offset && c.offset > chd->file_size))
        return -1;
    *cursor = c;
    return 0;
}

// Decodes the group of `count` hunks from c->hunk on into chd->entries,
// reading the streams' windows first where they do not hold the group.
chd_error decode_group(chd_file *chd, MapCursor *c, uint32_t count)
{
    size_t kinds_size = 0, fields_size = 0;
    uint8_t *kinds = kinds_window(chd, &kinds_size);
    uint8_t *fields = fields_window(chd, &fields_size);
    if (!map_refill(chd, &c->kinds, kinds, kinds_size, kKindsWindow) ||
        !map_refill(chd, &c->fields, fields, fields_size, kFieldsWindow))
        return CHDERR_READ_ERROR;
    return decode_entries(chd, c, count, chd->entries) == 0 ? CHDERR_NONE : CHDERR_INVALID_FILE;
}

// Reads the compressed map's header, checks pass 1, then decodes every
// entry once: each is checked, their checksum compared, and a mark kept
// every group.
chd_error open_compressed_map(chd_file *chd)
{
    uint8_t head[kMapHeadBytes];
    if (!read_at(chd->file, chd->header.mapoffset, head, sizeof head)) return CHDERR_READ_ERROR;
    const uint32_t map_bytes = be32(head);
    const uint64_t first_offset = be48(head + 4);
    const uint16_t map_crc = uint16_t(head[10] << 8 | head[11]);
    chd->length_bits = head[12];
    chd->self_bits = head[13];
    chd->parent_bits = head[14];
    if (map_bytes > chd->file_size - chd->header.mapoffset - sizeof head || chd->length_bits > 32 ||
        chd->self_bits > 32 || chd->parent_bits > 32)
        return CHDERR_INVALID_FILE;
    chd->map_bytes = map_bytes;

    // The code table comes first: 16 lengths of at most three 4-bit fields.
    MapCursor c{};
    size_t size = 0;
    uint8_t *window = kinds_window(chd, &size);
    if (!map_refill(chd, &c.kinds, window, size, 32)) return CHDERR_READ_ERROR;
    ChdBits table;
    chd_bits_init(&table, c.kinds.data, size_t(c.kinds.end / 8));
    chd_huff_init(&chd->code, 16, 8, chd->code_lookup);
    if (chd_huff_import_rle(&chd->code, &table) != 0) return CHDERR_INVALID_FILE;
    c.kinds.position = table.position;

    const uint32_t hunks = chd->header.totalhunks;
    MapCursor pass1 = c;
    chd_error err = check_kinds(chd, &pass1, hunks);
    if (err != CHDERR_NONE) return err;
    c.fields = MapBits{nullptr, 0, 0, pass1.kinds.base + pass1.kinds.position};
    c.kinds.data = nullptr; // pass 1 has moved the window on

    // A group's entries are checksummed together.
    c.offset = first_offset;
    uint16_t crc = chd_crc16_begin();
    for (uint32_t h = 0; h < hunks; h += kMapGroup) {
        chd->marks[h / kMapGroup] = MapMark{c.kinds.base + c.kinds.position,
                                            c.fields.base + c.fields.position,
                                            c.offset,
                                            c.last_self,
                                            c.last_parent,
                                            c.run,
                                            c.last};
        const uint32_t count = hunks - h < kMapGroup ? hunks - h : kMapGroup;
        err = decode_group(chd, &c, count);
        if (err != CHDERR_NONE) return err;
        crc = chd_crc16_update(crc, chd->entries, size_t(count) * kMapEntryBytes);
    }
    return crc == map_crc ? CHDERR_NONE : CHDERR_INVALID_FILE;
}

// The decoded entry of `hunk` (< totalhunks), or null when it cannot be had.
const uint8_t *map_entry(chd_file *chd, uint32_t hunk)
{
    uint8_t *e = chd->entries + size_t(hunk % kMapGroup) * kMapEntryBytes;
    if (!chd->marks) {
        // Plain map: one u32 per hunk, the hunk's offset in hunk units.
        uint8_t raw[4];
        if (!read_at(chd->file, chd->header.mapoffset + uint64_t(hunk) * 4, raw, sizeof raw))
            return nullptr;
        const uint64_t offset = uint64_t(be32(raw)) * chd->header.hunkbytes;
        put_be64(e, uint64_t(kMapNone) << 56 | uint32_t(offset >> 16));
        put_be32(e + 8, uint32_t(offset & 0xFFFF) << 16);
        return e;
    }
    const uint32_t group = hunk / kMapGroup;
    if (chd->group != group) {
        chd->group = UINT32_MAX;
        const MapMark &m = chd->marks[group];
        MapCursor c{};
        c.kinds = MapBits{nullptr, 0, 0, m.kinds_bit};
        c.fields = MapBits{nullptr, 0, 0, m.fields_bit};
        c.run = m.run;
        c.last = m.last;
        c.offset = m.offset;
        c.last_self = m.last_self;
        c.last_parent = m.last_parent;
        c.hunk = group * kMapGroup;
        const uint32_t count = chd->header.totalhunks - c.hunk > kMapGroup
                                   ? kMapGroup
                                   : chd->header.totalhunks - c.hunk;
        if (decode_group(chd, &c, count) != CHDERR_NONE) return nullptr;
        chd->group = group;
    }
    return e;
}

} // namespace

chd_error chd_open_file(FILE *file, int mode, chd_file *parent, chd_file **out)
{
    if (!out) return CHDERR_INVALID_PARAMETER;
    *out = nullptr;
    if (!file || mode != CHD_OPEN_READ) return CHDERR_INVALID_PARAMETER;
    if (parent) return CHDERR_UNSUPPORTED_FORMAT;
    uint8_t raw[kHeaderBytes];
    off_t end = -1;
    struct stat st;
    if (fileno(file) >= 0 && fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode)) {
        end = st.st_size;
    } else {
        if (fseeko(file, 0, SEEK_END) != 0) return CHDERR_READ_ERROR;
        end = ftello(file);
    }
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

    // One block: this record, the marks of a compressed map, and the buffer
    // of compressed hunks (the map's windows while it is checked).
    const size_t marks = h.compression[0] == 0 ? 0 : (h.totalhunks + kMapGroup - 1) / kMapGroup;
    const size_t scratch = h.hunkbytes > kMapScratch ? h.hunkbytes : kMapScratch;
    const size_t marks_at = (sizeof(chd_file) + 63) & ~size_t(63);
    const size_t scratch_at = (marks_at + marks * sizeof(MapMark) + 63) & ~size_t(63);
    const size_t block = scratch_at + scratch;
    uint8_t *memory = static_cast<uint8_t *>(chd_alloc_present(block));
    if (!memory) return CHDERR_OUT_OF_MEMORY;
    chd_file *chd = new (memory) chd_file{};
    chd->block = block;
    chd->marks = marks ? reinterpret_cast<MapMark *>(memory + marks_at) : nullptr;
    chd->compressed = memory + scratch_at;
    chd->scratch = scratch;
    chd->file = file;
    chd->file_size = file_size;
    chd->header = h;
    chd->group = UINT32_MAX;
    chd->units_per_hunk = h.hunkbytes / h.unitbytes;
    chd->codecs = chd_codec_state_new(h.hunkbytes);
    chd_error err = !chd->codecs ? CHDERR_OUT_OF_MEMORY : CHDERR_NONE;
    // A plain map (u32 a hunk, which the file was checked to hold) is read an
    // entry at a time.
    if (err == CHDERR_NONE && h.compression[0] != 0) err = open_compressed_map(chd);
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
    chd_codec_state_free(chd->codecs);
    chd_free_present(chd, chd->block);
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
        const uint8_t *e = map_entry(chd, hunknum);
        if (!e) return CHDERR_INVALID_FILE;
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
