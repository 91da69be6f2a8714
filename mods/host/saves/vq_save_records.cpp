// Registering save records, the tail budget, planning which records the next
// tail holds and packing it at a save.
#include <string.h>

#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/saves/vq_save_internal.h"

namespace ms = vq::modsave;

VqRecordSlot g_vq_slots[VQ_SAVE_SLOT_MAX];
int g_vq_slot_count;
VqCarried g_vq_carried;
int g_vq_save_writing;
int g_vq_save_lifecycle;
int g_vq_load_state;

// Budget taken by the registered non-conditional records, header included.
static uint32_t s_reg_bytes = ms::kTailHeaderSize;

// Ids of the two records that also have a block in the legacy window; vq_pack treats them
// specially.
static constexpr uint32_t kKeysId = ms::Fnv1a32("vq_qol.keys");
static constexpr uint32_t kSortId = ms::Fnv1a32("vq_qol.sort");

// Compares the descriptor's address, so a copy with the same contents isn't found.
int vq_slot_of(const VqSaveRecord *record)
{
    for (int i = 0; i < g_vq_slot_count; i++)
        if (g_vq_slots[i].record == record) return i;
    return -1;
}

int vq_slot_of_id(uint32_t id)
{
    for (int i = 0; i < g_vq_slot_count; i++)
        if (g_vq_slots[i].id == id) return i;
    return -1;
}

// The index holds only until the carried records change: vq_carry replaces them all and
// vq_save_retire_record shifts the later ones down.
int vq_carried_find(uint32_t id)
{
    for (int i = 0; i < g_vq_carried.count; i++)
        if (g_vq_carried.records[i].id == id) return i;
    return -1;
}

/* ---- registration ---- */

static int no_room(const VqSaveRecord *record)
{
    vq_mod_log(vq_mod_current(), "save: no room for %s (%u bytes; %u of %u in use), not registered",
               record->name, record->size, s_reg_bytes, (unsigned)ms::kContainerSize);
    return -1;
}

// Checks run before anything is changed, so a refused record takes no slot and no budget. The
// descriptor pointer is kept and read again at each plan, load and release.
static int register_record(const VqSaveRecord *record, int conditional)
{
    const char *mod = vq_mod_current();
    // Loads and releases walk g_vq_slots while calling mod callbacks, so the table must not grow
    // during them.
    if (g_vq_save_writing || g_vq_save_lifecycle) {
        vq_mod_log(mod, "save: registration during save/load lifecycle refused");
        return -1;
    }
    if (record == nullptr || record->name == nullptr || record->name[0] == '\0' ||
        record->data == nullptr || record->size < 1 || record->size > ms::kRecordMaxSize ||
        record->version < 1 || record->version > 65535) {
        vq_mod_log(mod, "save: bad record, not registered");
        return -1;
    }
    uint32_t id = ms::Fnv1a32(record->name);
    if (conditional && (id == kKeysId || id == kSortId)) {
        vq_mod_log(mod, "save: legacy-window record %s cannot be conditional", record->name);
        return -1;
    }
    // Catches a second registration of the same name as well as two names with the same hash; ids
    // must be unique because lookups return the first match.
    int clash = vq_slot_of_id(id);
    if (clash >= 0) {
        const VqRecordSlot *old = &g_vq_slots[clash];
        vq_mod_log(mod, "save: %s clashes with %s (%s), not registered", record->name,
                   old->record->name, old->owner ? old->owner : "host");
        return -1;
    }
    if (g_vq_slot_count >= VQ_SAVE_SLOT_MAX) return no_room(record);
    uint32_t need = record->size + (uint32_t)ms::kRecordHeaderSize;
    // Only non-conditional records reserve bytes here. A conditional one can register in a full
    // budget and has its fit tested when it is enabled.
    if (!conditional && s_reg_bytes + need > ms::kContainerSize) return no_room(record);

    VqRecordSlot *slot = &g_vq_slots[g_vq_slot_count++];
    *slot = VqRecordSlot{};
    slot->record = record;
    slot->owner = mod;
    slot->id = id;
    slot->conditional = conditional;
    slot->enabled = !conditional;
    if (!conditional) s_reg_bytes += need;
    return 0;
}

int vq_save_register(const VqSaveRecord *record)
{
    return register_record(record, 0);
}

int vq_save_register_conditional(const VqSaveRecord *record)
{
    return register_record(record, 1);
}

// The refusals enable and retire share; the slot index, or a negative code.
static int conditional_slot(const VqSaveRecord *record)
{
    // Tested before the slot lookup, so -3 is the answer during a save or load even for an
    // unregistered record.
    if (g_vq_save_writing || g_vq_save_lifecycle) return -3;
    int i = vq_slot_of(record);
    if (i < 0) return -1;
    if (!g_vq_slots[i].conditional) return -6;
    if (!vq_mod_active(g_vq_slots[i].owner)) return -5;
    return i;
}

int vq_save_enable_record(const VqSaveRecord *record)
{
    int i = conditional_slot(record);
    if (i < 0) return i;
    VqRecordSlot *slot = &g_vq_slots[i];
    int state = g_vq_load_state;
    // Enabling would write live data, so it needs data set by a good load or a new game. Held or
    // unreadable data, a newer tail and a damaged, foreign or partly overwritten load all refuse,
    // as does the time before the first load or new game.
    if (!slot->data_ready || g_vq_carried.newer || slot->held ||
        slot->outcome == VQ_OUTCOME_RESET_KEPT || slot->outcome == VQ_OUTCOME_UNREADABLE ||
        state == VQ_LOAD_NOTHING || state == VQ_LOAD_PARTLY_OVERWRITTEN ||
        state == VQ_LOAD_DAMAGED || state == VQ_LOAD_FOREIGN)
        return -4;
    VqRecordPlan plan;
    // The plan counts slot i as live through the forced index, so the fit is known before enabled
    // changes and a -2 leaves the slot as it was.
    vq_record_plan(i, &plan);
    if (!vq_plan_fits(&plan)) return -2;
    slot->enabled = 1;
    return 0;
}

int vq_save_retire_record(const VqSaveRecord *record)
{
    int i = conditional_slot(record);
    if (i < 0) return i;
    g_vq_slots[i].enabled = 0;
    // With enabled at 0 alone, vq_record_plan would still find the stored entry and plan it as a
    // carried one, so the entry is taken out as well.
    int at = vq_carried_find(g_vq_slots[i].id);
    if (at >= 0) {
        VqTailRecord *r = g_vq_carried.records;
        // Closes the gap with the entries behind it: with count 5 and at 1, 5 - 1 - 1 = 3 entries
        // move down. The regions overlap, hence memmove.
        memmove(r + at, r + at + 1, sizeof *r * (size_t)(g_vq_carried.count - at - 1));
        g_vq_carried.count--;
    }
    return 0;
}

/* ---- plan and pack ---- */

int vq_slot_live(int index, int forced)
{
    const VqRecordSlot *s = &g_vq_slots[index];
    // Held comes before forced, so even a trial plan never replaces kept stored bytes with live
    // data.
    if (s->held) return 0;
    if (index == forced) return 1;
    return (!s->conditional || s->enabled) && (vq_mod_active(s->owner) || s->released);
}

// Uses the wanted totals, which include carried records that were left out, so a plan that lost
// anything doesn't fit.
int vq_plan_fits(const VqRecordPlan *plan)
{
    return plan->wanted_bytes <= ms::kContainerSize && plan->wanted_count <= VQ_TAIL_RECORD_MAX;
}

static int plan_has(const VqRecordPlan *plan, int live_count, uint32_t id)
{
    for (int i = 0; i < live_count; i++)
        if (plan->entries[i].id == id) return 1;
    return 0;
}

void vq_record_plan(int forced, VqRecordPlan *plan)
{
    plan->count = 0;
    plan->lost = 0;
    plan->used = ms::kTailHeaderSize;
    // Live records go in first and take their space ahead of carried ones. At most 32 slots can't
    // overfill the 64 entries, but their bytes aren't limited here; vq_plan_fits reports an
    // oversized set, so test it before packing.
    for (int i = 0; i < g_vq_slot_count; i++) {
        if (!vq_slot_live(i, forced)) continue;
        const VqSaveRecord *r = g_vq_slots[i].record;
        // The entry points at the live record and copies nothing, so vq_pack writes the data as it
        // stands at packing time.
        plan->entries[plan->count++] = VqTailRecord{g_vq_slots[i].id, (uint16_t)r->version,
                                                    (uint16_t)r->size, (const uint8_t *)r->data};
        plan->used += r->size + (uint32_t)ms::kRecordHeaderSize;
    }
    int live = plan->count;
    plan->wanted_count = live;
    plan->wanted_bytes = plan->used;
    for (int i = 0; i < g_vq_carried.count; i++) {
        const VqTailRecord *c = &g_vq_carried.records[i];
        // A live record replaces its stored copy. Stored records of held slots, of mods that are
        // off and of unregistered names pass this test and are carried on.
        if (plan_has(plan, live, c->id)) continue;
        uint32_t need = c->length + (uint32_t)ms::kRecordHeaderSize;
        plan->wanted_count++;
        plan->wanted_bytes += need;
        // With 700 of 744 bytes used, a carried record needing 60 would reach 760 and counts as
        // lost, yet a later one needing 30 still goes in. wanted_bytes grows for both, to 790.
        if (plan->count >= VQ_TAIL_RECORD_MAX || plan->used + need > ms::kContainerSize) {
            plan->lost++;
            continue;
        }
        plan->entries[plan->count++] = *c;
        plan->used += need;
    }
    // Insertion sort by id, so the order in the tail doesn't depend on the order of registration.
    // For ids 5, 9, 7 the 9 moves up one place and 7 lands between.
    for (int i = 1; i < plan->count; i++) {
        VqTailRecord e = plan->entries[i];
        int j = i;
        for (; j > 0 && plan->entries[j - 1].id > e.id; j--)
            plan->entries[j] = plan->entries[j - 1];
        plan->entries[j] = e;
    }
}

static int id_live(uint32_t id)
{
    int i = vq_slot_of_id(id);
    return i >= 0 && vq_slot_live(i, -1);
}

void vq_pack(uint8_t *out, const uint8_t *card_tail, int *lost)
{
    uint8_t window[ms::kWindowSize];
    // The legacy window starts from the carried tail; only blocks whose record is live are then
    // taken from the card.
    memcpy(window, g_vq_carried.tail + ms::kWindowOffset, sizeof window);
    if (card_tail != nullptr) {
        // The card builder cleared these bytes, so a live record blanks its
        // legacy block here.
        const ms::LegacySection &keys = ms::kLegacySections[ms::kLegacyKeys];
        const ms::LegacySection &sort = ms::kLegacySections[ms::kLegacySort];
        if (id_live(kKeysId))
            memcpy(window + (keys.offset - ms::kWindowOffset), card_tail + keys.offset,
                   keys.length);
        if (id_live(kSortId))
            memcpy(window + (sort.offset - ms::kWindowOffset), card_tail + sort.offset,
                   sort.length);
    }
    *lost = 0;
    VqRecordPlan plan;
    plan.count = 0;
    // A newer-format tail is never planned: count stays 0 and the branch below writes the carried
    // bytes back, with just the window replaced.
    if (!g_vq_carried.newer) {
        vq_record_plan(-1, &plan);
        *lost = plan.lost;
    }
    if (plan.count == 0) {
        memcpy(out, g_vq_carried.tail, ms::kTailSize);
        memcpy(out + ms::kWindowOffset, window, sizeof window);
        return;
    }
    uint8_t c[ms::kContainerSize] = {};
    memcpy(c, ms::kTailMagic, 4);
    c[ms::kTailFormatAt] = ms::kTailFormat;
    ms::WriteU16(c + ms::kTailUsedAt, plan.used);
    // Taken over the finished window, after any live legacy blocks were copied in, since those are
    // the bytes that go out.
    ms::WriteU32(c + ms::kTailWindowCrcAt, ms::Crc32(window, sizeof window));
    ms::WriteU16(c + ms::kTailWriterApiAt, ms::kTailWriterApi);
    ms::WriteU16(c + ms::kTailSaveWriterAt, ms::kTailSaveWriter);
    size_t off = ms::kTailHeaderSize;
    for (int i = 0; i < plan.count; i++) {
        const VqTailRecord *e = &plan.entries[i];
        uint8_t *r = c + off;
        ms::WriteU32(r + ms::kRecordIdAt, e->id);
        ms::WriteU16(r + ms::kRecordVersionAt, e->version);
        ms::WriteU16(r + ms::kRecordLengthAt, e->length);
        memcpy(r + ms::kRecordHeaderSize, e->data, e->length);
        // The record's header fields and data must be in place before this, as the CRC covers
        // both.
        ms::WriteU32(r + ms::kRecordCrcAt, ms::RecordCrc(r, r + ms::kRecordHeaderSize, e->length));
        off += ms::kRecordHeaderSize + e->length;
    }
    // Comes last because it covers all used bytes, records included; its own field is still zero
    // while it is computed.
    ms::WriteU32(c + ms::kTailHeaderCrcAt, ms::Crc32(c, plan.used));
    ms::ContainerToTail(c, window, out);
}

/* ---- writing ---- */

int vq_save_check_write(void)
{
    if (g_vq_save_writing || g_vq_save_lifecycle) return -3;
    // A newer tail goes back as it was loaded, so there is no plan that could fail to fit.
    if (g_vq_carried.newer) return 0;
    VqRecordPlan plan;
    vq_record_plan(-1, &plan);
    return vq_plan_fits(&plan) ? 0 : -2;
}

int vq_save_begin_write(void)
{
    int rc = vq_save_check_write();
    if (rc == 0) g_vq_save_writing = 1;
    return rc;
}

int vq_save_finish_write(uint8_t *card)
{
    if (!g_vq_save_writing) return -3;
    // Cleared before any of the later returns, so a failed finish doesn't block the next save or
    // load work.
    g_vq_save_writing = 0;
    if (card == nullptr) return -1;
    if (!g_vq_carried.newer) {
        VqRecordPlan plan;
        vq_record_plan(-1, &plan);
        if (!vq_plan_fits(&plan)) return -2;
    }
    // Packing goes to a local buffer, so the card stays untouched if records turn out to be lost.
    uint8_t out[ms::kTailSize];
    int lost;
    vq_pack(out, card + ms::kCardTail, &lost);
    if (lost > 0) return -2;
    memcpy(card + ms::kCardTail, out, sizeof out);
    // The written tail becomes the carried one, so later plans and queries see what the card now
    // holds. A newer tail is already carried and stays as it is.
    if (!g_vq_carried.newer) vq_carry(out, 0);
    return 0;
}

int vq_save_abort_write(int code)
{
    g_vq_save_writing = 0;
    return code;
}

void vq_save_report_refusal(int code)
{
    vq_mod_log(nullptr, "save refused (%d): no partial mod tail was published", code);
    if (code == -3) return;
    vq_toast(code == -2
                 ? "Save not written: mod data won't fit. Your previous save is unchanged."
                 : "Save not written: save preparation failed. Your previous save is unchanged.");
}
