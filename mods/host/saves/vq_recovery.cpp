// The mods' share of a room snapshot ("VQCR"): the tail a save would write
// and a companion image, bound to the room state by one chained CRC-32, and
// the crash report's description of that tail. Nothing is written to disk
// and the host's save state does not change.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mods/host/saves/vq_extension.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/services/vq_inventory_api.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/saves/vq_save_internal.h"

namespace ms = vq::modsave;

// Builds the mods' part of a room snapshot in memory and later describes it as text for a crash
// report. The capture encodes the companion image first, packs the tail, rewrites the tail's link
// record to match that image, and seals the result with one CRC. Packing leaves its tail, parsed
// records and outcome in the s_crash statics. The description reads them back, so it speaks of the
// latest attempt.
static uint8_t s_crash_tail[VQ_TAIL_SIZE];
// Parsed records can point into this copy, so it has to live as long as s_crash_records.
static uint8_t s_crash_copy[VQ_CONTAINER_SIZE];
static VqTailRecord s_crash_records[VQ_TAIL_RECORD_MAX];
static VqTailStats s_crash_stats;
static int s_crash_count = -1; // -1 before any snapshot, -3 refused, else the parse
static int s_crash_fit;        // carried records that did not fit

// Returns 0, -1 for a null area, -2 when records do not fit, and -3 while a save or lifecycle step
// is under way. The area is written only on success.
int vq_save_try_crash_tail(uint8_t *card_area)
{
    if (card_area == nullptr) return -1;
    if (g_vq_save_writing || g_vq_save_lifecycle) {
        s_crash_count = -3;
        s_crash_fit = 0;
        return -3;
    }
    if (!g_vq_carried.newer) {
        VqRecordPlan plan;
        vq_record_plan(-1, &plan);
        if (!vq_plan_fits(&plan)) {
            s_crash_count = -3;
            s_crash_fit = 1;
            return -2;
        }
    }
    int lost;
    // Packs into the static buffer first, so a tail that lost records never reaches the card area.
    vq_pack(s_crash_tail, nullptr, &lost);
    if (lost > 0) {
        s_crash_count = -3;
        s_crash_fit = lost;
        return -2;
    }
    s_crash_fit = 0;
    memcpy(card_area + ms::kCardTail, s_crash_tail, sizeof s_crash_tail);
    // This parse serves the report only: a negative result, such as -2 for a newer format, does
    // not fail the call.
    s_crash_count = vq_parse(s_crash_tail, s_crash_copy, s_crash_records, &s_crash_stats);
    return 0;
}

// Replaces one record's data inside a finished tail without moving anything, which is why version
// and length must match exactly. The edit is made on a copy and written back at the end, so a -1
// leaves the card as it was.
int vq_save_recovery_patch(uint8_t *card, const char *name, uint32_t version, const void *data,
                           uint32_t length)
{
    if (card == nullptr || name == nullptr || data == nullptr) return -1;
    uint8_t *tail = card + ms::kCardTail;
    if (memcmp(tail, ms::kTailMagic, 4) != 0 || tail[ms::kTailFormatAt] != ms::kTailFormat ||
        tail[ms::kTailReservedAt] != 0)
        return -1;
    uint8_t copy[VQ_CONTAINER_SIZE];
    VqTailRecord records[VQ_TAIL_RECORD_MAX];
    VqTailStats stats;
    int count = vq_parse(tail, copy, records, &stats);
    if (count < 0 || stats.header_mismatch) return -1;
    uint32_t id = ms::Fnv1a32(name);
    for (int i = 0; i < count; i++) {
        const VqTailRecord *r = &records[i];
        if (r->id != id) continue;
        // A record taken from the legacy window is not part of the container.
        if (r->version != version || r->length != length ||
            r->data < copy + ms::kRecordHeaderSize || r->data >= copy + sizeof copy)
            return -1;
        // r->data is const, so the writable address is found through its offset in copy. The
        // record's header sits directly before its data.
        uint8_t *rec = copy + (r->data - copy) - ms::kRecordHeaderSize;
        memcpy(rec + ms::kRecordHeaderSize, data, length);
        // The record CRC comes before the header CRC, which covers the used bytes that the record
        // lies in.
        ms::WriteU32(rec + ms::kRecordCrcAt,
                     ms::RecordCrc(rec, rec + ms::kRecordHeaderSize, length));
        uint32_t used = ms::ReadU16(copy + ms::kTailUsedAt);
        ms::WriteU32(copy + ms::kTailHeaderCrcAt,
                     ms::Crc32Skipping(copy, used, ms::kTailHeaderCrcAt));
        // The tail is about to be rewritten, so its window bytes are copied out first and passed
        // back in.
        uint8_t window[ms::kWindowSize];
        memcpy(window, tail + ms::kWindowOffset, sizeof window);
        ms::ContainerToTail(copy, window, tail);
        return 0;
    }
    return -1;
}

int vq_recovery_snapshot_capture(const void *room_state, size_t length, void *out)
{
    // The room state is not copied to out, only bound to it by the CRC. Later steps can fail after
    // out has been cleared and partly filled, so its contents count only when 0 is returned.
    if (length != ms::kCardRoomStateSize || room_state == nullptr || out == nullptr ||
        vq_reg_access() != VQ_OK || vq_save_check_write() < 0)
        return -1;
    // The content ledger goes in stamped over the snapshot's own records, so
    // that it matches the card it travels with; a damaged one spoils the image.
    uint8_t ledger[2048];
    // Without a ledger, null is passed on: the snapshot then fails if vq_host/content is among the
    // planned sections, and goes on if it is not.
    const int have_ledger =
        vq_inventory_snapshot_ledger(ledger, sizeof ledger, (const uint8_t *)room_state,
                                     (uint32_t)length) == 0;
    uint8_t *o = (uint8_t *)out;
    memset(o, 0, ms::kCrSize);
    uint8_t link[ms::kLinkSize];
    uint32_t n = 0;
    if (vq_extension_snapshot(o + ms::kCrImageAt, ms::kExMaxSize, &n, link, "vq_host/content",
                              have_ledger ? ledger : nullptr, sizeof ledger) != 0)
        return -1;
    uint8_t *card = o + ms::kCrCardAt;
    if (vq_save_try_crash_tail(card) != 0) return -1;
    // The packed link record describes the game's own companion, while this image is a fresh
    // generation 1 with its own length and CRC. The record is therefore overwritten with the new
    // link, and the capture fails if the tail has no matching record.
    if (n == 0) {
        if (vq_save_peek(card, ms::kLinkRecordName, nullptr, nullptr, 0, nullptr) != 0) return -1;
    } else if (vq_save_recovery_patch(card, ms::kLinkRecordName, 1, link, ms::kLinkSize) != 0) {
        return -1;
    }
    // Taken after the patch, since it covers the tail; an earlier value would not match the
    // rewritten link.
    uint32_t crc =
        ms::SnapshotCrc((const uint8_t *)room_state, card + ms::kCardTail, o + ms::kCrImageAt, n);
    ms::WriteU32(o + ms::kCrVersionAt, ms::kCrVersion);
    ms::WriteU32(o + ms::kCrCompanionAt, n);
    ms::WriteU32(o + ms::kCrCrcAt, crc);
    return 0;
}

/* ---- crash report ---- */

typedef struct Text {
    char *buf;
    size_t cap;
    // Points to the caller's counter, so text is added after what the buffer already holds.
    size_t *used;
} Text;

static void put(Text *t, const char *fmt, ...) VQ_PRINTF(2, 3);
static void put(Text *t, const char *fmt, ...)
{
    if (t->cap == 0 || *t->used + 1 >= t->cap) return;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(t->buf + *t->used, t->cap - *t->used, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    *t->used += (size_t)n;
    // vsnprintf returns the untruncated length. With cap 100, used 90 and a 30-character line, 9
    // characters fit and used would become 120; it is cut to 99, the terminator's position, and
    // later calls add nothing.
    if (*t->used > t->cap - 1) *t->used = t->cap - 1;
}

static const char *legacy_name(uint32_t id)
{
    // A record carries only the hash of its name, so the known names are hashed until one matches.
    for (const ms::LegacySection &s : ms::kLegacySections)
        if (ms::Fnv1a32(s.name) == id) return s.name;
    return nullptr;
}

static void describe_record(Text *t, const VqTailRecord *r)
{
    int slot = vq_slot_of_id(r->id);
    const char *name, *owner = nullptr, *state;
    if (slot >= 0) {
        const VqRecordSlot *s = &g_vq_slots[slot];
        name = s->record->name;
        owner = s->owner;
        // The order decides: held wins over a running owner, and released matters only when the
        // owner is not active.
        state = s->held                   ? "kept: newer than this build"
                : vq_mod_active(s->owner) ? "live"
                : s->released             ? "released: mod off"
                                          : "carried: mod off";
    } else {
        name = legacy_name(r->id);
        state = name ? "carried: mod not in this build" : "carried from the loaded save";
        if (name == nullptr) name = "(unknown)";
    }
    put(t, "  %08X %s%s%s%s v%u, %u bytes, %s\r\n", r->id, name, owner ? " (" : "",
        owner ? owner : "", owner ? ")" : "", r->version, r->length, state);
}

void vq_save_crash_describe(char *buffer, size_t capacity, size_t *used)
{
    if (buffer == nullptr || used == nullptr) return;
    Text t = {buffer, capacity, used};
    // Tells an empty tail in the mods' format from a foreign one. Both can give 0 records, but
    // only the foreign one is reported as the original tail.
    int vqmc = memcmp(s_crash_tail, ms::kTailMagic, 4) == 0;
    if (s_crash_count == 0 && !vqmc) {
        put(&t, "No mod records; original save tail preserved.\r\n");
    } else if (s_crash_count == -2) {
        put(&t, "format %u from a newer build, kept as it is (mods run from their defaults).\r\n",
            s_crash_tail[ms::kTailFormatAt]);
    } else if (s_crash_count == -3) {
        put(&t, "Not taken: save admission refused%s; no partial mod tail was published.\r\n",
            s_crash_fit ? " (mod data does not fit)" : "");
    } else if (s_crash_count < 0) {
        // Left for the other negative results, such as the -1 before any snapshot.
        put(&t, "Not taken.\r\n");
    } else {
        // Without the magic there is no used-bytes field to read, so 0 is printed.
        put(&t, "%d record(s), %u of %u bytes, writer mod API %u / save writer %u%s\r\n",
            s_crash_count, vqmc ? ms::ReadU16(s_crash_tail + ms::kTailUsedAt) : 0u,
            (unsigned)ms::kContainerSize, s_crash_stats.writer_api, s_crash_stats.save_writer,
            s_crash_fit ? "; some carried records didn't fit" : "");
        const VqTailStats *loaded = &g_vq_carried.stats;
        if (loaded->writer_api != 0 || loaded->header_mismatch)
            put(&t, "  loaded save: written by mod API %u / save writer %u%s\r\n",
                loaded->writer_api, loaded->save_writer,
                loaded->header_mismatch ? ", partly overwritten" : "");
        for (int i = 0; i < s_crash_count; i++)
            describe_record(&t, &s_crash_records[i]);
    }
}
