// What each record becomes at a load or a new game: the two-phase load
// (prepare inside the load admission, apply in the save-read hook), carrying
// the stored tail, the per-record query and releases of records whose mod
// is off.
#include <string.h>

#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/saves/vq_save_internal.h"

namespace ms = vq::modsave;

// One buffer per slot, with the same index as g_vq_slots and room for the largest record. The
// contents count only while s_prepared_flag is set and the card's CRC equals s_prepared_crc.
static uint8_t s_prepared[VQ_SAVE_SLOT_MAX][VQ_CONTAINER_SIZE];
static int s_prepared_outcome[VQ_SAVE_SLOT_MAX];
static int s_prepared_flag;
static uint32_t s_prepared_crc;

int vq_save_load_state(void)
{
    return g_vq_load_state;
}

static void reset_data(const VqSaveRecord *r, void *data)
{
    if (r->reset != nullptr)
        r->reset(data);
    else
        memset(data, 0, r->size);
}

static int check_fails(const VqSaveRecord *r, void *data)
{
    return r->check != nullptr && r->check(data) != 0;
}

/* ---- carry ---- */

void vq_carry(const uint8_t *tail, int from_load)
{
    VqCarried *c = &g_vq_carried;
    // The tail is copied before parsing and the parser gets the carried copy buffer, so the
    // records point into g_vq_carried and stay valid after the caller's card buffer is gone.
    memcpy(c->tail, tail, ms::kTailSize);
    int result = vq_parse(c->tail, c->copy, c->records, &c->stats);
    // A negative result leaves no usable records, but the raw bytes stay in c->tail, from where
    // vq_pack can still write them back.
    c->count = result < 0 ? 0 : result;
    c->newer = result == -2;
    int cls = vq_tail_class(c->tail, result, &c->stats);
    // Only a load sets the state. The call from vq_save_finish_write passes 0, so a save leaves
    // the class of the last loaded tail in place.
    if (from_load) {
        g_vq_load_state = cls;
        if (result >= 0 && c->stats.writer_api != 0)
            vq_mod_log(nullptr,
                       "save: mods' data written by mod API %u, save writer %u; %d record(s)",
                       c->stats.writer_api, c->stats.save_writer, result);
    }
    if (result >= 0 && c->stats.header_mismatch)
        vq_mod_log(nullptr,
                   "save: the mods' save data was partly overwritten: %d record(s) kept, %d lost "
                   "(their mods start from defaults)",
                   result, (int)c->stats.lost);
    if (result == -1)
        vq_mod_log(nullptr, "save: the mods' save data is damaged; mods start from their defaults");
    if (result == -2) {
        vq_mod_log(nullptr,
                   "save: the mods' save data is format %u, newer than this build's %u: kept as it "
                   "is, mods start from their defaults and their progress isn't saved",
                   c->tail[ms::kTailFormatAt], (unsigned)ms::kTailFormat);
        vq_toast("This save's mod data is from a newer build: kept, but mods start fresh");
    }
}

/* ---- prepare (inside the load admission) ---- */

static const VqTailRecord *find_record(const VqTailRecord *records, int count, uint32_t id)
{
    for (int i = 0; i < count; i++)
        if (records[i].id == id) return &records[i];
    return nullptr;
}

// Works out every slot's result in s_prepared without touching live data: check, upgrade and reset
// are handed the buffer, not r->data. A damaged, newer or partly overwritten tail returns -1 with
// no preparation, and vq_save_on_read then takes the direct path.
int vq_save_prepare_load(const uint8_t *card)
{
    // Cleared before the first test, so a failed call can't leave an earlier card's preparation in
    // force.
    s_prepared_flag = 0;
    if (card == nullptr) return -1;
    uint8_t copy[VQ_CONTAINER_SIZE];
    VqTailRecord records[VQ_TAIL_RECORD_MAX];
    VqTailStats stats;
    int count = vq_parse(card + ms::kCardTail, copy, records, &stats);
    if (count < 0 || stats.header_mismatch) return -1;

    // While the depth is above 0, registration, enable, retire and begin-write calls made from a
    // record's callbacks are refused.
    g_vq_save_lifecycle++;
    for (int i = 0; i < g_vq_slot_count; i++) {
        const VqRecordSlot *slot = &g_vq_slots[i];
        const VqSaveRecord *r = slot->record;
        uint8_t *buf = s_prepared[i];
        // The buffer starts as a copy of the live record, so an upgrade that fills only some
        // fields leaves the others at their current live values.
        memcpy(buf, r->data, r->size);
        s_prepared_outcome[i] = VQ_OUTCOME_DEFAULTS;
        // vq_save_on_read skips the same slots (owner off, no release callback), so this buffer is
        // never applied.
        if (!vq_mod_active(slot->owner) && r->release == nullptr) continue;
        const VqTailRecord *stored = find_record(records, count, slot->id);
        if (stored == nullptr) {
            reset_data(r, buf);
            continue;
        }
        int failed;
        // Version and length must both match for a plain copy. A stored v2 of 12 bytes against a
        // registered v2 of 16 fails here, isn't older either, and so ends as failed.
        if (stored->version == r->version && stored->length == r->size) {
            memcpy(buf, stored->data, r->size);
            s_prepared_outcome[i] = VQ_OUTCOME_LOADED;
            failed = check_fails(r, buf);
        } else if (stored->version < r->version && r->upgrade != nullptr) {
            s_prepared_outcome[i] = VQ_OUTCOME_UPGRADED;
            failed = r->upgrade(buf, stored->data, stored->length, stored->version) != 0 ||
                     check_fails(r, buf);
        } else {
            failed = 1;
        }
        if (failed) {
            // Stored v3 against registered v2 gives NEWER_KEPT; a failed check, a failed upgrade
            // or a wrong length gives RESET_KEPT.
            s_prepared_outcome[i] =
                r->version < stored->version ? VQ_OUTCOME_NEWER_KEPT : VQ_OUTCOME_RESET_KEPT;
            memset(buf, 0, r->size);
        }
    }
    g_vq_save_lifecycle--;
    // The CRC covers the whole card, not just the tail, so vq_save_on_read applies the buffers
    // only to the same card image.
    s_prepared_crc = ms::Crc32(card, ms::kCardSize);
    s_prepared_flag = 1;
    return 0;
}

/* ---- save read ---- */

static int kept_outcome(int outcome)
{
    return outcome == VQ_OUTCOME_RESET_KEPT || outcome == VQ_OUTCOME_NEWER_KEPT;
}

// The direct path: no preparation for this card image.
static void load_direct(VqRecordSlot *slot, const VqTailRecord *stored)
{
    const VqSaveRecord *r = slot->record;
    const char *who = slot->owner;
    slot->held = 0;
    slot->data_ready = 1;
    slot->outcome = VQ_OUTCOME_DEFAULTS;
    if (stored == nullptr) {
        // A missing record means plain defaults only when the tail could be read. With a newer,
        // damaged, foreign or partly overwritten tail it may have been there, so the outcome is
        // UNREADABLE.
        int state = g_vq_load_state;
        if (g_vq_carried.newer || state == VQ_LOAD_PARTLY_OVERWRITTEN || state == VQ_LOAD_DAMAGED ||
            state == VQ_LOAD_FOREIGN)
            slot->outcome = VQ_OUTCOME_UNREADABLE;
        reset_data(r, r->data);
        return;
    }
    if (stored->version == r->version && stored->length == r->size) {
        memcpy(r->data, stored->data, r->size);
        slot->outcome = VQ_OUTCOME_LOADED;
        if (check_fails(r, r->data)) {
            slot->outcome = VQ_OUTCOME_RESET_KEPT;
            vq_mod_log(who, "save: %s didn't pass its checks, reset", r->name);
            reset_data(r, r->data);
        }
    } else if (stored->version < r->version && r->upgrade != nullptr) {
        // The upgrade writes straight into the live record, so a failure may leave it half filled;
        // the reset below replaces whatever it wrote.
        if (r->upgrade(r->data, stored->data, stored->length, stored->version) != 0 ||
            check_fails(r, r->data)) {
            slot->outcome = VQ_OUTCOME_RESET_KEPT;
            vq_mod_log(who, "save: %s v%u couldn't be read, reset", r->name, stored->version);
            reset_data(r, r->data);
        } else {
            slot->outcome = VQ_OUTCOME_UPGRADED;
            vq_mod_log(who, "save: %s upgraded from v%u", r->name, stored->version);
        }
    } else if (stored->version > r->version) {
        slot->outcome = VQ_OUTCOME_NEWER_KEPT;
        vq_mod_log(who,
                   "save: %s is v%u, newer than this build's v%u: kept as is, mod starts from "
                   "defaults",
                   r->name, stored->version, r->version);
        reset_data(r, r->data);
        // Held makes vq_slot_live return 0, so the next save carries the stored newer bytes
        // instead of writing these defaults over them.
        slot->held = 1;
    } else {
        // Reached when the version is equal but the length differs, or when the stored version is
        // older and the record has no upgrade callback.
        slot->outcome = VQ_OUTCOME_RESET_KEPT;
        vq_mod_log(who, "save: %s v%u (%u bytes) doesn't match v%u (%u bytes), reset", r->name,
                   stored->version, stored->length, r->version, r->size);
        reset_data(r, r->data);
    }
    // A record that was reset after failing keeps its stored bytes as well: the live defaults
    // aren't written while the slot is held.
    if (slot->outcome == VQ_OUTCOME_RESET_KEPT) slot->held = 1;
}

static void load_one(int index)
{
    VqRecordSlot *slot = &g_vq_slots[index];
    const VqSaveRecord *r = slot->record;
    int at = vq_carried_find(slot->id);
    const VqTailRecord *stored = at >= 0 ? &g_vq_carried.records[at] : nullptr;
    if (s_prepared_flag) {
        slot->outcome = s_prepared_outcome[index];
        // Holding needs stored bytes to keep, so a kept outcome counts only if the carried tail
        // has the record.
        slot->held = stored != nullptr && kept_outcome(slot->outcome);
        slot->data_ready = !slot->held;
        memcpy(r->data, s_prepared[index], r->size);
    } else {
        load_direct(slot, stored);
    }
    // A conditional record that couldn't be read is marked not ready, which makes
    // vq_save_enable_record answer -4. If stored bytes exist they are held, so they stay in the
    // tail.
    if (slot->conditional &&
        (kept_outcome(slot->outcome) || slot->outcome == VQ_OUTCOME_UNREADABLE)) {
        slot->data_ready = 0;
        if (stored != nullptr) slot->held = 1;
    }
}

void vq_save_on_read(const uint8_t *card)
{
    if (card == nullptr) return;
    // A different card image drops the preparation, and every slot then goes through load_direct.
    if (s_prepared_flag && ms::Crc32(card, ms::kCardSize) != s_prepared_crc) s_prepared_flag = 0;
    g_vq_save_lifecycle++;
    // Must come before the slot loops: they look records up in g_vq_carried, and load_direct reads
    // the g_vq_load_state set here.
    vq_carry(card + ms::kCardTail, 1);
    for (int i = 0; i < g_vq_slot_count; i++) {
        VqRecordSlot *s = &g_vq_slots[i];
        s->outcome = VQ_OUTCOME_NONE;
        if (!s->conditional) continue;
        // The tail itself records whether a conditional record is on: present means enabled,
        // absent means off.
        s->enabled = vq_carried_find(s->id) >= 0;
        s->data_ready = 0;
        s->held = 0;
    }
    for (int i = 0; i < g_vq_slot_count; i++) {
        VqRecordSlot *s = &g_vq_slots[i];
        if (vq_mod_active(s->owner)) {
            s->released = 0;
            s->release_pending = 0;
            load_one(i);
        } else if (s->record->release != nullptr) {
            load_one(i);
            s->released = s->release_pending = !s->held && vq_carried_find(s->id) >= 0;
        }
    }
    // A preparation serves one read; the next load needs its own or takes the direct path.
    s_prepared_flag = 0;
    g_vq_save_lifecycle--;
}

/* ---- new game ---- */

void vq_save_new_game(void)
{
    s_prepared_flag = 0;
    g_vq_save_lifecycle++;
    // Forgets the previous game's tail, so none of its records are carried into the new game's
    // saves.
    memset(&g_vq_carried, 0, sizeof g_vq_carried);
    g_vq_load_state = VQ_LOAD_NEW_GAME;
    for (int i = 0; i < g_vq_slot_count; i++) {
        VqRecordSlot *s = &g_vq_slots[i];
        s->held = s->released = s->release_pending = 0;
        s->outcome = VQ_OUTCOME_NONE;
        // Non-conditional records start on; conditional ones stay off until vq_save_enable_record
        // is called.
        s->enabled = !s->conditional;
        s->data_ready = 0;
        if (vq_mod_active(s->owner)) {
            reset_data(s->record, s->record->data);
            s->data_ready = 1;
        }
    }
    g_vq_save_lifecycle--;
}

/* ---- queries ---- */

int vq_save_query_record(const char *name, VqRecordQuery *out)
{
    if (name == nullptr || name[0] == '\0' || out == nullptr) return -1;
    uint32_t id = ms::Fnv1a32(name);
    int slot = vq_slot_of_id(id);
    // Two names can share a hash. A slot with this id but another name is refused, so the caller
    // doesn't get a different record's state.
    if (slot >= 0 && strcmp(g_vq_slots[slot].record->name, name) != 0) return -1;
    *out = VqRecordQuery{};
    out->id = id;
    int at = vq_carried_find(id);
    int state = g_vq_load_state;
    if (at >= 0) {
        out->stored_version = g_vq_carried.records[at].version;
        out->stored_size = g_vq_carried.records[at].length;
        out->flags |= 2;
        out->outcome = VQ_OUTCOME_STORED;
    } else if (g_vq_carried.newer || state == VQ_LOAD_PARTLY_OVERWRITTEN ||
               state == VQ_LOAD_DAMAGED || state == VQ_LOAD_FOREIGN) {
        out->outcome = VQ_OUTCOME_UNREADABLE;
    } else {
        // States above NEW_GAME mean a card was loaded, so an absent record has defaults; with
        // NOTHING or NEW_GAME there was no load to report on.
        out->outcome = state > VQ_LOAD_NEW_GAME ? VQ_OUTCOME_DEFAULTS : VQ_OUTCOME_NONE;
    }
    if (slot < 0) return 0;
    const VqRecordSlot *s = &g_vq_slots[slot];
    out->version = s->record->version;
    out->size = s->record->size;
    // The slot's own outcome is more exact than STORED or DEFAULTS from the tail, so it wins when
    // a load has set one.
    if (s->outcome != VQ_OUTCOME_NONE) out->outcome = (uint32_t)s->outcome;
    out->flags |= 1;
    if (s->conditional) out->flags |= 0x20;
    if (s->enabled) out->flags |= 0x40;
    if ((!s->conditional || s->enabled) && (vq_mod_active(s->owner) || s->released))
        out->flags |= 4;
    if (s->held) out->flags |= 8;
    if (s->release_pending) out->flags |= 0x10;
    return 0;
}

int vq_save_owner_available(const char *mod_id)
{
    if (mod_id == nullptr) return 1;
    for (int i = 0; i < g_vq_slot_count; i++) {
        const VqRecordSlot *s = &g_vq_slots[i];
        if (s->held && s->owner != nullptr && strcmp(s->owner, mod_id) == 0) return 0;
    }
    return 1;
}

/* ---- releases on the frame hook ---- */

static int on_frame(void *payload, void *user)
{
    (void)payload;
    (void)user;
    // Releases wait for the free field; until then release_pending stays set and each frame tries
    // again.
    if (!vq_free_field()) return 0;
    for (int i = 0; i < g_vq_slot_count; i++) {
        VqRecordSlot *s = &g_vq_slots[i];
        if (!s->release_pending) continue;
        // Cleared before the callback, so release() runs once per load. The released flag stays
        // set, so later saves write the data as release() left it.
        s->release_pending = 0;
        vq_mod_log(s->owner, "save: %s released (the mod is off)", s->record->name);
        // The raised depth refuses registration and the start of a save while release() is
        // changing the record.
        g_vq_save_lifecycle++;
        vq_mod_call_begin(s->owner, "hook", "frame");
        s->record->release(s->record->data);
        vq_mod_call_end(0);
        g_vq_save_lifecycle--;
    }
    return 0;
}

void vq_save_install(void)
{
    vq_hook_add(VQ_HOOK_FRAME, on_frame, nullptr, -1000, "host");
}
