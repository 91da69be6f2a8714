// The content ledger's bytes: fingerprints, the identity stamp and the
// well-formedness rules that every operation and every load relies on.
#include "mods/host/services/vq_ledger.h"

#include <string.h>

// Works on a 2048-byte ledger buffer that the caller passes in and keeps no state of its own.
// Items and effects refer to dictionary entries by index, and effects refer to their item by
// serial, so the tables have to agree with each other. A ledger whose first byte is 0 counts as
// empty: lookups find nothing in it, and vq_ledger_start has to run before entries are added.
// Adding and removing do not check their bounds, so outside bytes must pass vq_ledger_well_formed
// first.
static const uint32_t kFnvBasis = 2166136261u;
static const uint32_t kFnvPrime = 16777619u;

uint32_t vq_ledger_u32(const uint8_t *p)
{
    // Built byte by byte, low byte first, so the stored form depends on neither the machine's byte
    // order nor the alignment of p.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void vq_ledger_put_u32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t vq_record_fingerprint(const uint8_t *record)
{
    // The order is part of the result, because each step multiplies before the next byte is mixed
    // in; reordering the list would make fingerprints already stored in ledgers stop matching.
    // Bytes 0 and 5 and those from 10 on have no influence.
    static const int kIdentity[8] = {2, 3, 4, 6, 1, 7, 8, 9};
    uint32_t h = kFnvBasis;
    for (int at : kIdentity)
        h = (h ^ record[at]) * kFnvPrime;
    return h;
}

uint32_t vq_records_stamp(const uint8_t *records)
{
    uint32_t h = kFnvBasis;
    for (int n = 0; n < 128; n++) {
        const uint8_t *r = records + 32 * n;
        // Byte 0 is mixed in separately because the fingerprint leaves it out, so a change there
        // alters the stamp but not the record's print.
        h = (((h ^ r[0]) * kFnvPrime) ^ vq_record_fingerprint(r)) * kFnvPrime;
    }
    return h;
}

int vq_ledger_empty(const uint8_t *ledger)
{
    return ledger[0] == 0;
}

uint8_t *vq_ledger_dict(uint8_t *ledger, int i)
{
    return ledger + VQ_LEDGER_DICT + VQ_LEDGER_DICT_BYTES * i;
}
uint8_t *vq_ledger_item(uint8_t *ledger, int i)
{
    return ledger + VQ_LEDGER_ITEMS + VQ_LEDGER_ITEM_BYTES * i;
}
uint8_t *vq_ledger_effect(uint8_t *ledger, int i)
{
    return ledger + VQ_LEDGER_EFFECTS + VQ_LEDGER_EFFECT_BYTES * i;
}

static const uint8_t *dict_at(const uint8_t *l, int i)
{
    return l + VQ_LEDGER_DICT + VQ_LEDGER_DICT_BYTES * i;
}
static const uint8_t *item_at(const uint8_t *l, int i)
{
    return l + VQ_LEDGER_ITEMS + VQ_LEDGER_ITEM_BYTES * i;
}
static const uint8_t *effect_at(const uint8_t *l, int i)
{
    return l + VQ_LEDGER_EFFECTS + VQ_LEDGER_EFFECT_BYTES * i;
}

static int all_zero(const uint8_t *p, int n)
{
    for (int i = 0; i < n; i++)
        if (p[i] != 0) return 0;
    return 1;
}

static int dict_ok(const uint8_t *l, int dicts)
{
    for (int i = 0; i < dicts; i++) {
        const uint8_t *d = dict_at(l, i);
        // A NUL within the 48 bytes keeps later string reads of the key inside its entry.
        if (d[0] == 0 || memchr(d, 0, VQ_LEDGER_KEY_BYTES) == nullptr) return 0;
        if (d[VQ_DICT_KIND] != 1 && d[VQ_DICT_KIND] != 2) return 0;
    }
    return 1;
}

static int items_ok(const uint8_t *l, int dicts, int items)
{
    const uint32_t next = vq_ledger_u32(l + VQ_LEDGER_NEXT_SERIAL);
    for (int i = 0; i < items; i++) {
        const uint8_t *e = item_at(l, i);
        const uint32_t serial = vq_ledger_u32(e + VQ_ITEM_SERIAL);
        const int dict = e[VQ_ITEM_DICT];
        // The next serial is itself still unused, so with next at 5 only serials 1 to 4 pass; 0 is
        // never a valid serial.
        if (serial == 0 || serial >= next || e[VQ_ITEM_ADOPTED] > 1) return 0;
        // The index is compared with the count first, since an unchecked index such as 200 would
        // read far beyond the ledger.
        if (dict >= dicts || dict_at(l, dict)[VQ_DICT_KIND] != 1) return 0;
        if (e[VQ_ITEM_RECORD] > 127 || e[VQ_ITEM_STATE] < 1 || e[VQ_ITEM_STATE] > 4) return 0;
        // Comparing with the earlier entries is enough to cover each pair once, and it makes a
        // lookup by serial or by record have a single answer.
        for (int j = 0; j < i; j++) {
            const uint8_t *o = item_at(l, j);
            if (vq_ledger_u32(o) == serial || o[VQ_ITEM_RECORD] == e[VQ_ITEM_RECORD]) return 0;
        }
    }
    return 1;
}

static int effects_ok(const uint8_t *l, int dicts, int effects)
{
    for (int i = 0; i < effects; i++) {
        const uint8_t *e = effect_at(l, i);
        const uint32_t serial = vq_ledger_u32(e + VQ_EFFECT_SERIAL);
        const int dict = e[VQ_EFFECT_DICT];
        // This lookup reads the item count from the ledger itself, so an effect whose item is
        // absent fails here.
        if (vq_ledger_find_serial(l, serial) < 0) return 0;
        if (dict >= dicts || dict_at(l, dict)[VQ_DICT_KIND] != 2) return 0;
        if (e[VQ_EFFECT_POSITION] > 9 || e[VQ_EFFECT_REMOVABLE] > 1) return 0;
        for (int j = 0; j < i; j++) {
            const uint8_t *o = effect_at(l, j);
            // One item may carry only one effect per position; different items may use the same
            // position.
            if (vq_ledger_u32(o) == serial && o[VQ_EFFECT_POSITION] == e[VQ_EFFECT_POSITION])
                return 0;
        }
    }
    return 1;
}

int vq_ledger_well_formed(const uint8_t *l)
{
    if (l[0] == 0) return all_zero(l, VQ_LEDGER_BYTES);
    if (memcmp(l, "VQC1", 4) != 0 || l[15] != 0) return 0;
    const int dicts = l[VQ_LEDGER_DICT_COUNT], items = l[VQ_LEDGER_ITEM_COUNT],
              effects = l[VQ_LEDGER_EFFECT_COUNT];
    // Within these limits the tables cannot run into each other: 12 dictionary entries end at 16 +
    // 12 * 52 = 640, where the items start, and 32 items end at 640 + 32 * 16 = 1152, where the
    // effects start.
    if (dicts > VQ_LEDGER_DICT_MAX || items > VQ_LEDGER_ITEM_MAX || effects > VQ_LEDGER_EFFECT_MAX)
        return 0;
    if (effects > 0 && items == 0) return 0;
    return dict_ok(l, dicts) && items_ok(l, dicts, items) && effects_ok(l, dicts, effects);
}

int vq_ledger_find_serial(const uint8_t *l, uint32_t serial)
{
    const int items = l[0] == 0 ? 0 : l[VQ_LEDGER_ITEM_COUNT];
    for (int i = 0; i < items && i < VQ_LEDGER_ITEM_MAX; i++)
        if (vq_ledger_u32(item_at(l, i)) == serial) return i;
    return -1;
}

int vq_ledger_find_record(const uint8_t *l, int n)
{
    const int items = l[0] == 0 ? 0 : l[VQ_LEDGER_ITEM_COUNT];
    for (int i = 0; i < items && i < VQ_LEDGER_ITEM_MAX; i++)
        if (item_at(l, i)[VQ_ITEM_RECORD] == n) return i;
    return -1;
}

int vq_ledger_find_key(const uint8_t *l, int kind, uint32_t ordinal, const char *key)
{
    const int dicts = l[0] == 0 ? 0 : l[VQ_LEDGER_DICT_COUNT];
    for (int i = 0; i < dicts && i < VQ_LEDGER_DICT_MAX; i++) {
        const uint8_t *d = dict_at(l, i);
        const uint32_t ord = d[VQ_DICT_ORDINAL] | d[VQ_DICT_ORDINAL + 1] << 8;
        if (d[VQ_DICT_KIND] == kind && ord == ordinal &&
            strncmp((const char *)d, key, VQ_LEDGER_KEY_BYTES) == 0)
            return i;
    }
    return -1;
}

int vq_ledger_add_key(uint8_t *l, int kind, uint32_t ordinal, const char *key)
{
    // The old count is the new index. With 12 entries already present, the next would be written
    // at offset 640, over the first item.
    const int i = l[VQ_LEDGER_DICT_COUNT]++;
    uint8_t *d = vq_ledger_dict(l, i);
    memset(d, 0, VQ_LEDGER_DICT_BYTES);
    // At most 47 bytes are copied into the cleared entry, so the key stays NUL-terminated.
    memcpy(d, key, strnlen(key, VQ_LEDGER_KEY_BYTES - 1));
    d[VQ_DICT_ORDINAL] = uint8_t(ordinal);
    d[VQ_DICT_ORDINAL + 1] = uint8_t(ordinal >> 8);
    d[VQ_DICT_KIND] = uint8_t(kind);
    return i;
}

void vq_ledger_start(uint8_t *l)
{
    // A ledger already in use keeps its serial counter; restarting it at 1 would hand out serials
    // that items still hold.
    if (l[0] != 0) return;
    memcpy(l, "VQC1", 4);
    vq_ledger_put_u32(l + VQ_LEDGER_NEXT_SERIAL, 1);
}

void vq_ledger_remove_entry(uint8_t *base, int i, int count, int size)
{
    // With count 5 and i 1, entries 2 to 4 move down by one and the old entry 4 is cleared. The
    // ranges overlap, hence memmove. The count byte is not touched here, so lowering it is left to
    // the caller.
    memmove(base + size * i, base + size * (i + 1), size_t(size) * size_t(count - 1 - i));
    memset(base + size * (count - 1), 0, size_t(size));
}
