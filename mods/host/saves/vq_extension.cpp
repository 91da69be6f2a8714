// Companion sections: registration, the plan and encoding of a companion
// image, enabling, the load and new-game steps and the stack refill.
#include <string.h>

#include "mods/host/saves/vq_extension_internal.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/saves/vq_save_internal.h"

namespace ms = vq::modsave;

// Gathers named blocks of mod data into one companion image and puts them back into live memory on
// a load. Registration fills g_vq_sections; enabling a section, or loading an image that holds it,
// marks its slot as taking part. A plan then merges the committed image with the live data of
// those slots, and the encoder turns the plan into bytes. On a load, the pending image, the
// candidates and the slot statuses must be filled first, because applying the load takes its data
// from them. The ready and staging flags in g_vq_ext gate enabling, snapshots and the stack
// refill.
VqCompanion g_vq_ext;
VqSectionSlot g_vq_sections[VQ_EXT_SECTION_MAX];
int g_vq_section_count;

// Static because the record below keeps a pointer to it. All zero means that no companion is
// linked, as at the start of a new game.
static uint8_t s_link_data[ms::kLinkSize];
static const VqSaveRecord s_link_record = {
    ms::kLinkRecordName,
    1,
    s_link_data,
    (uint32_t)ms::kLinkSize,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};
const VqSaveRecord *g_vq_link_record = &s_link_record;

void vq_extension_install(void)
{
    if (vq_slot_of(&s_link_record) < 0) vq_save_register_conditional(&s_link_record);
    vq_save_host_stack_record();
}

/* ---- registration ---- */

static int section_index(const VqExtensionSection *section)
{
    // Compares the descriptor's address, not its name, so a copy of a registered descriptor counts
    // as unregistered.
    for (int i = 0; i < g_vq_section_count; i++)
        if (g_vq_sections[i].section == section) return i;
    return -1;
}

static int section_named(const char *name)
{
    for (int i = 0; i < g_vq_section_count; i++)
        if (strcmp(g_vq_sections[i].name, name) == 0) return i;
    return -1;
}

static int refuse_section(const char *name, const char *why)
{
    vq_mod_log(vq_mod_current(), "extension: section %s refused: %s", name ? name : "(null)", why);
    return -1;
}

int vq_extension_register(const VqExtensionSection *section)
{
    const char *name = section ? section->name : nullptr;
    if (section == nullptr || name == nullptr || name[0] == '\0')
        return refuse_section(name, "no name");
    size_t len = strlen(name);
    // The slot's 48-byte name also needs room for the terminator.
    if (len >= 48) return refuse_section(name, "name too long");
    for (const char *c = name; *c != '\0'; c++)
        if (!ms::ExNameChar(*c)) return refuse_section(name, "character not allowed");
    const char *owner = vq_mod_current();
    const char *prefix = owner ? owner : "vq_host";
    size_t plen = strlen(prefix);
    // The slash must follow the prefix directly: for owner abc, abc/state passes, while abc and
    // abcd/state are refused. This keeps a mod from registering a name under another owner's
    // prefix.
    if (len <= plen || strncmp(name, prefix, plen) != 0 || name[plen] != '/')
        return refuse_section(name, "name lacks its owner prefix");
    if (section_named(name) >= 0) return refuse_section(name, "already registered");
    // The size limit also protects the load, which copies a section out of a fixed 2048-byte row
    // of candidates.
    if (section->data == nullptr || section->version == 0 || section->flags == 0 ||
        section->size == 0 || section->size > ms::kExSectionMax)
        return refuse_section(name, "bad descriptor");
    if (g_vq_section_count >= VQ_EXT_SECTION_MAX) return refuse_section(name, "16 sections exist");
    if (vq_reg_registration_access() != VQ_OK)
        return refuse_section(name, "registrations are closed");
    // The count rises only after the checks have passed, so a refusal leaves the table as it was.
    // A slot's index must stay fixed from here on, because candidates is indexed the same way.
    VqSectionSlot *slot = &g_vq_sections[g_vq_section_count++];
    *slot = VqSectionSlot{};
    slot->section = section;
    memcpy(slot->name, name, len + 1);
    if (owner != nullptr) vq_text(slot->owner, sizeof slot->owner, "%s", owner);
    return 0;
}

static int owner_running(const VqSectionSlot *slot)
{
    // An empty owner means the host, which counts as running.
    return slot->owner[0] == '\0' || vq_mod_is_running(slot->owner);
}

int vq_extension_owner_available(const char *mod_id)
{
    if (mod_id == nullptr) return 1;
    for (int i = 0; i < g_vq_section_count; i++)
        if (g_vq_sections[i].held && strcmp(g_vq_sections[i].owner, mod_id) == 0) return 0;
    return 1;
}

int vq_extension_available(const VqExtensionSection *section)
{
    int i = section_index(section);
    return vq_reg_access() == VQ_OK && g_vq_ext.ready && i >= 0 && !g_vq_sections[i].held &&
           !g_vq_ext.staging && owner_running(&g_vq_sections[i]);
}

/* ---- images ---- */

const uint8_t *vq_image_entry(const uint8_t *image, const char *name)
{
    // The image's own count is trusted without a bounds check, so the image must be well formed.
    // An entry begins with its terminated name, which is why its address can be compared as a
    // string.
    int count = ms::ReadU16(image + ms::kExCountAt);
    for (int i = 0; i < count; i++) {
        const uint8_t *e = image + ms::kExHeaderSize + ms::kExEntrySize * (size_t)i;
        if (strcmp((const char *)e, name) == 0) return e;
    }
    return nullptr;
}

static int plan_find(const VqSectionPlan *plan, const char *name)
{
    for (int i = 0; i < plan->count; i++)
        if (strcmp(plan->entries[i].name, name) == 0) return i;
    return -1;
}

// Starts from the committed image, then lets live sections replace entries of the same name or add
// new ones. Entries that are not replaced are carried over, so the data of a mod that is off
// survives the next save. With a and c on disk and b and c live, the plan holds a from disk, then
// b and c from memory. The entries are pointers into the disk image, the slots and the live data,
// so use a plan before any of these change.
int vq_section_plan(int forced, VqSectionPlan *plan)
{
    plan->count = 0;
    if (g_vq_ext.disk_length > 0) {
        const uint8_t *d = g_vq_ext.disk;
        if (!ms::ExWellFormed(d, g_vq_ext.disk_length)) return -1;
        int count = ms::ReadU16(d + ms::kExCountAt);
        for (int i = 0; i < count; i++) {
            const uint8_t *e = d + ms::kExHeaderSize + ms::kExEntrySize * (size_t)i;
            plan->entries[plan->count++] = VqSectionPlanEntry{
                (const char *)e, ms::ReadU16(e + ms::kExEntryVersionAt),
                ms::ReadU16(e + ms::kExEntryFlagsAt), ms::ReadU32(e + ms::kExEntrySizeAt),
                d + ms::ReadU32(e + ms::kExEntryOffsetAt)};
        }
    }
    for (int i = 0; i < g_vq_section_count; i++) {
        const VqSectionSlot *slot = &g_vq_sections[i];
        // A section that is not loaded, or whose owner is stopped, keeps its stored copy. The
        // forced index lets vq_extension_enable test a section before it is marked loaded.
        if ((i != forced && !slot->loaded) || !owner_running(slot)) continue;
        // Replacing a held section would lose the stored bytes that could not be used.
        if (slot->held) return -1;
        const VqExtensionSection *s = slot->section;
        VqSectionPlanEntry e = {slot->name, s->version, s->flags, s->size,
                                (const uint8_t *)s->data};
        int at = plan_find(plan, slot->name);
        if (at < 0) {
            if (plan->count >= VQ_EXT_SECTION_MAX) return -1;
            at = plan->count++;
        }
        plan->entries[at] = e;
    }
    // Insertion sort by name, so the layout does not depend on registration order or on which
    // entries came from disk.
    for (int i = 1; i < plan->count; i++) {
        VqSectionPlanEntry e = plan->entries[i];
        int j = i;
        for (; j > 0 && strcmp(plan->entries[j - 1].name, e.name) > 0; j--)
            plan->entries[j] = plan->entries[j - 1];
        plan->entries[j] = e;
    }
    size_t total = ms::kExHeaderSize + ms::kExEntrySize * (size_t)plan->count;
    for (int i = 0; i < plan->count; i++)
        total += plan->entries[i].size;
    return total > ms::kExMaxSize ? -1 : 0;
}

uint32_t vq_section_encode(const VqSectionPlan *plan, uint8_t *out, uint32_t generation,
                           const char *base_name, uint32_t previous)
{
    // Clears the full 8192 bytes, so out must be that large even for a small plan. Nothing below
    // tests the room left; the plan must have passed the size check in vq_section_plan.
    memset(out, 0, VQ_EXT_IMAGE);
    memcpy(out, ms::kExMagic, 4);
    ms::WriteU16(out + ms::kExFormatAt, ms::kExFormat);
    ms::WriteU16(out + ms::kExHeaderSizeAt, ms::kExHeaderSize);
    ms::WriteU32(out + ms::kExGenerationAt, generation);
    ms::WriteU16(out + ms::kExCountAt, (uint32_t)plan->count);
    vq_text((char *)out + ms::kExBaseNameAt, ms::kExBaseNameSize, "%s", base_name);
    ms::WriteU32(out + ms::kExPreviousAt, previous);
    // Data follows the table without padding. With sections of 100 and 50 bytes, the second starts
    // 100 bytes after the first and the returned length is 150 past the table.
    uint32_t off = (uint32_t)(ms::kExHeaderSize + ms::kExEntrySize * (size_t)plan->count);
    for (int i = 0; i < plan->count; i++) {
        const VqSectionPlanEntry *p = &plan->entries[i];
        uint8_t *e = out + ms::kExHeaderSize + ms::kExEntrySize * (size_t)i;
        vq_text((char *)e, ms::kExEntryNameSize, "%s", p->name);
        ms::WriteU16(e + ms::kExEntryVersionAt, p->version);
        ms::WriteU16(e + ms::kExEntryFlagsAt, p->flags);
        ms::WriteU32(e + ms::kExEntryOffsetAt, off);
        ms::WriteU32(e + ms::kExEntrySizeAt, p->size);
        ms::WriteU32(e + ms::kExEntryCrcAt, p->data ? ms::Crc32(p->data, p->size) : 0);
        if (p->data) memcpy(out + off, p->data, p->size);
        off += p->size;
    }
    ms::WriteU32(out + ms::kExLengthAt, off);
    // Must come last: it covers the length field and the entry CRCs, and its own field is still
    // zero from the clearing while it is computed.
    ms::WriteU32(out + ms::kExCrcAt, ms::Crc32(out, off));
    return off;
}

/* ---- enable, load, new game ---- */

int vq_extension_enable(const VqExtensionSection *section)
{
    int access = vq_reg_access();
    if (access != VQ_OK) return access;
    int i = section_index(section);
    if (i < 0) return VQ_INVALID;
    VqSectionSlot *slot = &g_vq_sections[i];
    if (!owner_running(slot)) return VQ_MOD_NOT_RUNNING;
    if (!g_vq_ext.ready || slot->held || g_vq_ext.staging) return VQ_COMPANION_UNAVAILABLE;
    VqSectionPlan plan;
    // This plan is only a trial to see whether the section fits, and is then dropped.
    if (vq_section_plan(i, &plan) != 0) return VQ_NO_ROOM;
    // Comes before the section is marked loaded, so a failure here leaves the section out.
    if (vq_save_enable_record(&s_link_record) != 0) return VQ_COMPANION_UNAVAILABLE;
    slot->loaded = 1;
    return 0;
}

// Without a new admission, the next vq_extension_apply_load turns ready off and leaves the live
// section data alone.
void vq_extension_clear_admission(void)
{
    g_vq_ext.admitted = 0;
    g_vq_ext.pending_length = 0;
}

void vq_extension_apply_load(void)
{
    VqCompanion *x = &g_vq_ext;
    if (!x->admitted) {
        x->ready = 0;
        return;
    }
    uint32_t generation = 0, previous = 0;
    if (x->pending_length > 0) {
        if (vq_image_entry(x->pending, vq::modsave::kStackSectionName) != nullptr)
            vq_save_retire_record(g_vq_host_stack_record);
        memcpy(x->disk, x->pending, x->pending_length);
        generation = ms::ReadU32(x->pending + ms::kExGenerationAt);
        previous = ms::ReadU32(x->pending + ms::kExPreviousAt);
    }
    x->disk_length = x->pending_length;
    vq_text(x->committed_path, sizeof x->committed_path, "%s", x->pending_path);
    x->previous_file[0] = '\0';
    // Generation 7 with previous 6 notes the file of generation 6 for deletion. A previous of 0,
    // or one not below the current generation, names nothing to delete.
    if (previous != 0 && previous < generation)
        vq_companion_file(x->pending_path, previous, nullptr, x->previous_file);
    x->committed_generation = generation;
    x->ready = 1;
    x->staging = x->admitted = 0;
    for (int i = 0; i < g_vq_section_count; i++) {
        VqSectionSlot *s = &g_vq_sections[i];
        s->loaded = s->held = 0;
        // Cleared before the tests below, so a section the loaded game does not hold starts from
        // zero instead of keeping the last game's values.
        memset(s->section->data, 0, s->section->size);
        if (x->pending_length == 0 || vq_image_entry(x->disk, s->name) == nullptr) continue;
        // Only status 1 brings data in. Otherwise the section is held: its live data stays zero
        // and, as loaded is 0, vq_section_plan goes on carrying the stored bytes.
        if (s->status == 1) {
            memcpy(s->section->data, x->candidates[i], s->section->size);
            s->loaded = 1;
        } else {
            s->held = 1;
        }
    }
}

void vq_extension_new_game(void)
{
    VqCompanion *x = &g_vq_ext;
    x->ready = 1;
    x->admitted = x->staging = 0;
    // A zero length is enough to drop the old image, since its readers here test the length first.
    x->pending_length = x->disk_length = 0;
    x->committed_generation = 0;
    x->previous_file[0] = '\0';
    x->committed_path[0] = '\0';
    memset(s_link_data, 0, sizeof s_link_data);
    for (int i = 0; i < g_vq_section_count; i++) {
        VqSectionSlot *s = &g_vq_sections[i];
        // Each section must be enabled again before it is saved with the new game.
        s->loaded = s->held = 0;
        memset(s->section->data, 0, s->section->size);
    }
}

void vq_extension_set_link(uint32_t generation, uint32_t length, uint32_t crc, uint32_t count)
{
    memset(s_link_data, 0, sizeof s_link_data);
    ms::WriteU32(s_link_data + ms::kLinkFormatAt, ms::kLinkFormat);
    ms::WriteU32(s_link_data + ms::kLinkGenerationAt, generation);
    ms::WriteU32(s_link_data + ms::kLinkLengthAt, length);
    ms::WriteU32(s_link_data + ms::kLinkCrcAt, crc);
    s_link_data[ms::kLinkCountAt] = (uint8_t)count;
}

/* ---- stack refill from the companion ---- */

void vq_extension_refill_stacks(uint16_t *const lists[3], const int capacities[3])
{
    VqCompanion *x = &g_vq_ext;
    // While an image is staged, a change to disk would no longer reach it, so the refill waits.
    if (!x->ready || x->staging || vq_mod_is_running("vq_stacks") || x->disk_length == 0) return;
    if (!ms::ExWellFormed(x->disk, x->disk_length)) return;
    uint8_t *e = (uint8_t *)vq_image_entry(x->disk, vq::modsave::kStackSectionName);
    if (e == nullptr || ms::ReadU16(e + ms::kExEntryVersionAt) != 1 ||
        ms::ReadU16(e + ms::kExEntryFlagsAt) > 1 ||
        ms::ReadU32(e + ms::kExEntrySizeAt) != vq::modsave::kStackRecordSize)
        return;
    uint8_t *rec = x->disk + ms::ReadU32(e + ms::kExEntryOffsetAt);
    if (!vq_stack_counts_valid(rec, 0)) return;
    vq_stack_counts_refill(rec, lists, capacities);
    // The refill may have changed rec, so both checksums are renewed, the entry's first because
    // the image CRC covers the entry table.
    ms::WriteU32(e + ms::kExEntryCrcAt, ms::Crc32(rec, vq::modsave::kStackRecordSize));
    ms::WriteU32(x->disk + ms::kExCrcAt, ms::Crc32Skipping(x->disk, x->disk_length, ms::kExCrcAt));
}

/* ---- the crash snapshot's image ---- */

int vq_extension_snapshot(uint8_t *buffer, size_t capacity, uint32_t *length, uint8_t *link20,
                          const char *section_name, const void *section_data, uint32_t section_size)
{
    // Works on a local plan and fills link20 by hand, because vq_extension_set_link would
    // overwrite the live link record.
    if (vq_reg_access() != VQ_OK || length == nullptr || link20 == nullptr || buffer == nullptr ||
        capacity < VQ_EXT_IMAGE || !g_vq_ext.ready || g_vq_ext.staging)
        return -1;
    VqSectionPlan plan;
    if (vq_section_plan(-1, &plan) != 0) return -1;
    memset(link20, 0, ms::kLinkSize);
    *length = 0;
    // Only the data pointer is swapped, so the encoder takes the CRC over the substituted bytes. A
    // section that is not in the plan is not added.
    if (section_name != nullptr) {
        for (int i = 0; i < plan.count; i++) {
            VqSectionPlanEntry *e = &plan.entries[i];
            if (strcmp(e->name, section_name) != 0) continue;
            if (section_data == nullptr) return -1;
            if (e->version != 1 || e->flags > 1 || e->size != section_size) return -1;
            e->data = (const uint8_t *)section_data;
        }
    }
    if (plan.count == 0) return 0;
    *length = vq_section_encode(&plan, buffer, 1, ms::kCrBaseName, 0);
    ms::WriteU32(link20 + ms::kLinkFormatAt, ms::kLinkFormat);
    ms::WriteU32(link20 + ms::kLinkGenerationAt, 1);
    ms::WriteU32(link20 + ms::kLinkLengthAt, *length);
    ms::WriteU32(link20 + ms::kLinkCrcAt, ms::Crc32(buffer, *length));
    link20[ms::kLinkCountAt] = (uint8_t)plan.count;
    return 0;
}

const uint8_t *vq_extension_staged_image(uint32_t *length)
{
    // The caller gets the shared build buffer itself, not a copy, and length stays unwritten when
    // nothing is staged.
    if (!g_vq_ext.staging) return nullptr;
    if (length != nullptr) *length = g_vq_ext.build_length;
    return g_vq_ext.build;
}
