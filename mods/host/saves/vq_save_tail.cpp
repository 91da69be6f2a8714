// Reading the record tail: the VQMC container with its legacy window, and
// the fixed sections of older writers.
#include <string.h>

#include "mods/host/saves/vq_save_internal.h"

namespace ms = vq::modsave;

// Null until vq_legacy_guard_bind is called; vq_legacy_record_editable then passes its answer on.
static int (*s_guard)(const void *record);

uint32_t vq_record_crc(const uint8_t *header8, const uint8_t *data, size_t n)
{
    return ms::RecordCrc(header8, data, n);
}

static int has_container_magic(const uint8_t *tail)
{
    return memcmp(tail, ms::kTailMagic, 4) == 0;
}

static int find_kept(const VqTailRecord *records, int count, uint32_t id)
{
    for (int i = 0; i < count; i++)
        if (records[i].id == id) return i;
    return -1;
}

// Legacy sections have no version of their own and get 0. The data pointer leads into the tail
// itself, so the card buffer must outlive the record.
static VqTailRecord legacy_record(const uint8_t *tail, int section)
{
    const ms::LegacySection &s = ms::kLegacySections[section];
    return VqTailRecord{ms::Fnv1a32(s.name), 0, s.length, tail + s.offset};
}

static int legacy_present(const uint8_t *tail, int section)
{
    const ms::LegacySection &s = ms::kLegacySections[section];
    return memcmp(tail + s.offset, s.magic, 4) == 0;
}

// A window written by something else after the container: its legacy blocks
// win over the container's records of the same name.
static int take_window_block(const uint8_t *tail, int section, VqTailRecord *records, int count)
{
    // A block without its magic leaves the container's record untouched. A present one replaces
    // the record of the same id, or is appended while there is room.
    if (!legacy_present(tail, section)) return count;
    VqTailRecord r = legacy_record(tail, section);
    int at = find_kept(records, count, r.id);
    if (at >= 0)
        records[at] = r;
    else if (count < VQ_TAIL_RECORD_MAX)
        records[count++] = r;
    return count;
}

// Returns the number of records, -1 for a damaged tail or -2 for one from a newer writer.
// Container records point into copy and legacy records into tail, so both buffers must stay alive
// while the records are used.
int vq_parse(const uint8_t *tail, uint8_t *copy, VqTailRecord *records, VqTailStats *stats)
{
    *stats = VqTailStats{0, 0, 0, 0};
    if (!has_container_magic(tail)) {
        int count = 0;
        for (int s = 0; s < 5; s++)
            if (legacy_present(tail, s)) records[count++] = legacy_record(tail, s);
        return count;
    }
    uint8_t format = tail[ms::kTailFormatAt];
    // A higher format or a set reserved byte reads as newer data, format 0 as damage.
    // vq_tail_class turns the two codes into separate load classes.
    if (format > ms::kTailFormat) return -2;
    if (format == 0) return -1;
    if (tail[ms::kTailReservedAt] != 0) return -2;
    uint32_t used = ms::ReadU16(tail + ms::kTailUsedAt);
    if (used < ms::kTailHeaderSize || used > ms::kContainerSize) return -1;

    ms::TailToContainer(tail, copy);
    uint32_t crc = ms::Crc32Skipping(copy, used, ms::kTailHeaderCrcAt);
    // A wrong header checksum alone is not fatal, because each record has its own checksum. It is
    // remembered and weighed against lost records at the end.
    stats->header_mismatch = crc != ms::ReadU32(copy + ms::kTailHeaderCrcAt) ? 1 : 0;
    stats->writer_api = ms::ReadU16(copy + ms::kTailWriterApiAt);
    stats->save_writer = ms::ReadU16(copy + ms::kTailSaveWriterAt);

    int count = 0;
    for (uint32_t off = ms::kTailHeaderSize; off < used;) {
        const uint8_t *r = copy + off;
        uint32_t length = used - off >= ms::kRecordHeaderSize ? ms::ReadU16(r + 6) : 0;
        // The length must fit in what remains of the used area. If it does not, the start of the
        // next record is unknown, so the walk ends and counts one loss.
        if (used - off < ms::kRecordHeaderSize || length > used - off - ms::kRecordHeaderSize) {
            stats->lost++;
            break;
        }
        // The offset moves on before the record is judged, so one with a bad checksum is skipped
        // and the next is still read.
        off += length + ms::kRecordHeaderSize;
        uint32_t id = ms::ReadU32(r + ms::kRecordIdAt);
        const uint8_t *data = r + ms::kRecordHeaderSize;
        // The first record of an id is kept; a later duplicate, or one beyond the table's
        // capacity, counts as lost.
        if (find_kept(records, count, id) >= 0 || count >= VQ_TAIL_RECORD_MAX ||
            ms::RecordCrc(r, data, length) != ms::ReadU32(r + ms::kRecordCrcAt)) {
            stats->lost++;
            continue;
        }
        records[count++] =
            VqTailRecord{id, ms::ReadU16(r + ms::kRecordVersionAt), (uint16_t)length, data};
    }
    // A bad header together with a lost record leaves too little to rely on, so the whole tail is
    // reported as damaged.
    if (stats->header_mismatch && stats->lost > 0) return -1;

    // A matching checksum means the legacy window is as the container's writer left it, and the
    // container's records stand. Otherwise the keys and sort blocks are taken from the window.
    if (ms::Crc32(tail + ms::kWindowOffset, ms::kWindowSize) ==
        ms::ReadU32(copy + ms::kTailWindowCrcAt))
        return count;
    count = take_window_block(tail, ms::kLegacyKeys, records, count);
    return take_window_block(tail, ms::kLegacySort, records, count);
}

int vq_tail_class(const uint8_t *tail, int result, const VqTailStats *stats)
{
    if (result == -1) return VQ_LOAD_DAMAGED;
    if (result == -2) return VQ_LOAD_NEWER;
    if (has_container_magic(tail))
        return stats->header_mismatch ? VQ_LOAD_PARTLY_OVERWRITTEN : VQ_LOAD_CONTAINER;
    // Reached only without the container magic: known legacy blocks come first, then any nonzero
    // byte marks foreign data, and an all-zero tail is empty.
    if (result > 0) return VQ_LOAD_LEGACY;
    for (size_t i = 0; i < ms::kTailSize; i++)
        if (tail[i] != 0) return VQ_LOAD_FOREIGN;
    return VQ_LOAD_EMPTY;
}

// Copies one record out of a card without loading it: 1 when found, 0 when absent, -1 when the
// card cannot be read or dst is too small. Each output may be null, so the length can be asked for
// first.
int vq_save_peek(const uint8_t *card, const char *name, uint32_t *version, void *dst,
                 size_t capacity, uint32_t *length)
{
    if (card == nullptr || name == nullptr) return -1;
    uint8_t copy[VQ_CONTAINER_SIZE];
    VqTailRecord records[VQ_TAIL_RECORD_MAX];
    VqTailStats stats;
    int count = vq_parse(card + ms::kCardTail, copy, records, &stats);
    // Stricter than vq_parse, which may still return records under a wrong header checksum.
    if (count < 0 || stats.header_mismatch) return -1;
    int at = find_kept(records, count, ms::Fnv1a32(name));
    if (at < 0) return 0;
    if (dst != nullptr) {
        if (records[at].length > capacity) return -1;
        // The record's bytes lie in the local copy or in the card, so they are copied out before
        // returning.
        memcpy(dst, records[at].data, records[at].length);
    }
    if (version != nullptr) *version = records[at].version;
    if (length != nullptr) *length = records[at].length;
    return 1;
}

void vq_legacy_guard_bind(int (*guard)(const void *record))
{
    s_guard = guard;
}

int vq_legacy_record_editable(const void *record)
{
    // With no guard bound, every record may be edited.
    return s_guard == nullptr ? 1 : s_guard(record);
}
