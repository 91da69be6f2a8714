// The companion on disk: file names, staging a new generation beside the
// save, publishing the card file, the commit and cancel steps, and the load
// admission. A crash at any point leaves either the old card file with its
// companion or the new card file whose link names a companion on disk:
// generations are written under new names and linked into place, the card
// file is renamed over the old one only after its companion is synced.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mods/host/saves/vq_extension_internal.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/saves/vq_save_internal.h"
#include "platform/lumo_regular_file.h"
#include "platform/lumo_replace.h"

namespace ms = vq::modsave;

/* ---- files ---- */

static const char *last_separator(const char *path)
{
    const char *slash = strrchr(path, '/');
    // A backslash counts as a separator too, and the later of the two wins: "a/b\c" is cut at the
    // backslash. A path with neither gives null.
    const char *back = strrchr(path, '\\');
    return (back != nullptr && (slash == nullptr || back > slash)) ? back : slash;
}

// Returns a pointer into card_path, not a copy, so the result lives only as long as the caller's
// string. Null means the path is null or its last part cannot be used as a card name.
const char *vq_card_base_name(const char *card_path)
{
    if (card_path == nullptr) return nullptr;
    const char *sep = last_separator(card_path);
    const char *base = sep ? sep + 1 : card_path;
    size_t n = strlen(base);
    // A path ending in a separator, such as "saves/", has an empty last part and is refused here.
    if (n < 1 || n > 63) return nullptr;
    // The name becomes part of the companion's file name and is compared with the name stored
    // inside the companion, so just ASCII letters, digits and '-' pass. A dot is refused as well:
    // "card-1" is accepted, "card.sav" is not.
    for (const char *c = base; *c != '\0'; c++)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') ||
              *c == '-'))
            return nullptr;
    return base;
}

// Builds the companion's folder and file name for one generation without touching the disk. Either
// output may be null; a caller that passes a buffer must give it VQ_EXT_FOLDER_MAX or
// VQ_EXT_FILE_MAX bytes. On -1 neither output has been written.
int vq_companion_file(const char *card_path, uint32_t generation, char *folder, char *file)
{
    const char *base = vq_card_base_name(card_path);
    if (base == nullptr) return -1;
    char dir[VQ_EXT_FOLDER_MAX];
    // Everything before the base name, separator included, is kept as the prefix. For
    // "saves/card-1" the precision is 6, so the folder name is appended to "saves/"; for a bare
    // "card-1" it is 0 and the folder is relative to the working directory.
    int dn = snprintf(dir, sizeof dir, "%.*s%s", (int)(base - card_path), card_path, ms::kExFolder);
    // A result that would be cut short is an error, because a truncated path could name a
    // different file.
    if (dn < 0 || (size_t)dn >= sizeof dir) return -1;
    char name[VQ_EXT_FILE_MAX];
    int fn = snprintf(name, sizeof name, ms::kExFileFormat, dir, base, generation);
    if (fn < 0 || (size_t)fn >= sizeof name) return -1;
    if (folder != nullptr) memcpy(folder, dir, (size_t)dn + 1);
    if (file != nullptr) memcpy(file, name, (size_t)fn + 1);
    return 0;
}

// Gives the finished temporary file its final name and returns 1, or returns 0 and leaves the
// temporary file for the caller to remove. link fails when the target exists, which rename would
// silently overwrite.
int vq_file_publish_new(const char *from, const char *to)
{
    if (link(from, to) != 0) return 0; // an existing target is never replaced
    unlink(from);
    // A new directory entry survives a power loss only once its folder is synced.
    lumo_sync_parent_folder(to);
    return 1;
}

// Sets the card path that the next vq_extension_stage works for. On failure the previous path
// stays in place.
int vq_mod_save_path(const char *card_path)
{
    if (card_path == nullptr || strlen(card_path) > VQ_EXT_PATH - 1) return -1;
    // Generation 1 is just a probe: it shows that the base name is acceptable and that the
    // companion path fits its buffers before the path is stored.
    if (vq_companion_file(card_path, 1, nullptr, nullptr) != 0) return -1;
    vq_text(g_vq_ext.path, sizeof g_vq_ext.path, "%s", card_path);
    return 0;
}

/* ---- staging ---- */

static int file_exists(const char *path)
{
    struct stat st;
    // lstat does not follow links, so a symbolic link with a missing target still counts as an
    // occupied name.
    return lstat(path, &st) == 0;
}

// Writes the bytes to a temporary file next to the target, finishes it, then links it into place.
// Returns 0 only when the target was created by this call.
static int write_new_file(const char *file, const uint8_t *bytes, uint32_t length)
{
    // The 32 extra bytes hold ".tmp." (5), a process id of up to 20 digits and the terminator, 26
    // in all, so the name is not cut.
    char temp[VQ_EXT_FILE_MAX + 32];
    snprintf(temp, sizeof temp, "%s.tmp.%lu", file, (unsigned long)getpid());
    LumoReplace r;
    if (lumo_replace_open(&r, file, temp) != 0) return -1;
    if (lumo_replace_write(&r, bytes, length) != 0 || lumo_replace_finish_temp(&r) != 0) return -1;
    // Published by a link, never a rename: an existing generation is never replaced.
    if (vq_file_publish_new(temp, file)) return 0;
    remove(temp);
    return -1;
}

// Writes the companion for the coming save under an unused generation number and records it in the
// link, leaving the committed state as it was. Returns 0 with nothing staged when no section needs
// saving. After a successful staging, the save must end in vq_mod_save_committed or a cancel.
int vq_extension_stage(void)
{
    VqCompanion *x = &g_vq_ext;
    VqSectionPlan plan;
    if (vq_section_plan(-1, &plan) != 0) return -1;
    if (plan.count == 0) return 0;
    // The last 32-bit number cannot be followed by a higher one, so staging stops there instead of
    // wrapping round to 0, which check_companion rejects as a generation.
    if (!x->ready || x->path[0] == '\0' || x->committed_generation == 0xFFFFFFFFu) return -1;
    const char *base = vq_card_base_name(x->path);
    char folder[VQ_EXT_FOLDER_MAX], file[VQ_EXT_FILE_MAX];
    uint32_t generation = x->committed_generation;
    int found = 0;
    // Files left by earlier saves may occupy the next numbers, so up to 256 are tried. With
    // generation 7 committed and file 8 on disk, 9 is used.
    for (int tries = 0; tries < 256 && generation < 0xFFFFFFFFu; tries++) {
        generation++;
        if (base == nullptr || vq_companion_file(x->path, generation, folder, file) != 0) return -1;
        // A folder that already exists is the normal case after the first save.
        if (mkdir(folder, 0700) != 0 && errno != EEXIST) return -1;
        if (!file_exists(file)) {
            found = 1;
            break;
        }
    }
    if (!found) return -1;
    // The committed generation is a predecessor only if it belongs to the same card; a save to
    // another path records 0.
    uint32_t previous = strcmp(x->committed_path, x->path) == 0 ? x->committed_generation : 0;
    x->build_length = vq_section_encode(&plan, x->build, generation, base, previous);
    if (write_new_file(file, x->build, x->build_length) != 0) return -1;
    // The link is set only after the file is on disk, and its length and checksum are taken from
    // the very bytes written, which check_companion compares again at load.
    vq_extension_set_link(generation, x->build_length, ms::Crc32(x->build, x->build_length),
                          (uint32_t)plan.count);
    x->staged_generation = generation;
    x->staging = 1;
    vq_text(x->staged_path, sizeof x->staged_path, "%s", file);
    return 0;
}

// Makes the staged generation the committed one. The generation it replaces stays on disk as
// previous_file and is deleted by the next commit for the same path: after committing 5, 6 and 7
// in turn, 5 is removed and 6 remains.
static void extension_committed(void)
{
    VqCompanion *x = &g_vq_ext;
    if (!x->staging) return;
    // After a change of card path, previous_file belongs to the other card. It is forgotten, not
    // deleted, since that card may still need it.
    if (strcmp(x->committed_path, x->path) != 0) {
        x->previous_file[0] = '\0';
    } else {
        if (x->previous_file[0] != '\0') remove(x->previous_file);
        x->previous_file[0] = '\0';
        if (x->committed_generation != 0)
            vq_companion_file(x->path, x->committed_generation, nullptr, x->previous_file);
    }
    // This must follow the block above, which compares the old committed_path and reads the old
    // committed_generation.
    vq_text(x->committed_path, sizeof x->committed_path, "%s", x->path);
    // From here on disk mirrors the committed companion's bytes, independent of the build buffer
    // that the next staging overwrites.
    memcpy(x->disk, x->build, x->build_length);
    x->disk_length = x->build_length;
    x->committed_generation = x->staged_generation;
    x->staging = 0;
    x->staged_path[0] = '\0';
}

// Drops the staged companion and leaves the committed one alone. Calling it with nothing staged
// removes no file, and a later commit finds staging at 0 and does nothing.
void vq_extension_cancel(int code)
{
    (void)code;
    VqCompanion *x = &g_vq_ext;
    if (x->staging && x->staged_path[0] != '\0') remove(x->staged_path);
    x->staging = 0;
    x->staged_path[0] = '\0';
}

void vq_mod_save_cancelled(void)
{
    vq_extension_cancel(-1);
}

/* ---- publishing the card ---- */

int vq_mod_save_publish(const char *temp_path, const char *card_path)
{
    if (temp_path == nullptr || card_path == nullptr) return 0;
    // The staged companion carries the base name of g_vq_ext.path, so a card published under
    // another path could not be loaded with it.
    if (g_vq_ext.staging && strcmp(g_vq_ext.path, card_path) != 0) return 0;
    FILE *f = fopen(temp_path, "r+b");
    if (f == nullptr) return 0;
    if (ferror(f) || fflush(f) != 0) {
        fclose(f);
        return 0;
    }
    // The card's bytes must reach the disk before the rename; otherwise a power loss could leave
    // the new name on incomplete content. fclose runs whatever fsync returned, so the handle is
    // not leaked.
    int synced = fsync(fileno(f)) == 0;
    if (fclose(f) != 0 || !synced) return 0;
    if (rename(temp_path, card_path) != 0) return 0;
    lumo_sync_parent_folder(card_path);
    return 1;
}

// To be called once the card file is in place. The companion is committed only when the path
// matches the staged one, while profile purchases and the listener follow for any card path.
void vq_mod_save_committed(const char *card_path)
{
    if (card_path == nullptr) return;
    if (strcmp(card_path, g_vq_ext.path) == 0) extension_committed();
    // Purchases staged in this save reach the profile now that it is on disk.
    vq_profile_transactions_committed();
    if (vq_save_committed_listener != nullptr) vq_save_committed_listener(card_path);
}

/* ---- load admission ---- */

long vq_read_whole(const char *path, uint8_t *dst, size_t capacity)
{
    if (path == nullptr) return -1;
    FILE *f = lumo_fopen_regular(path, nullptr);
    if (f == nullptr) return -1;
    size_t got = fread(dst, 1, capacity, f);
    // One more read tells a file that exactly fills the buffer from one that is longer. The longer
    // file is refused, not returned cut short.
    int extra = fgetc(f);
    int bad = ferror(f);
    fclose(f);
    return (extra == EOF && !bad) ? (long)got : -1;
}

// Steps 4 and 5: the link record and the companion bytes it names.
static int check_companion(const char *card_path, const uint8_t *link, const uint8_t *companion,
                           uint32_t given)
{
    VqCompanion *x = &g_vq_ext;
    uint32_t generation = ms::ReadU32(link + ms::kLinkGenerationAt);
    uint32_t length = ms::ReadU32(link + ms::kLinkLengthAt);
    // Refuses unknown link formats, set bytes that must be zero, generation 0 and impossible
    // lengths. The lower length bound keeps the header reads below inside the companion; the upper
    // one applies before anything is copied into pending.
    if (ms::ReadU32(link + ms::kLinkFormatAt) != ms::kLinkFormat || link[17] != 0 ||
        link[18] != 0 || link[19] != 0 || generation == 0 || length < ms::kExHeaderSize ||
        length > ms::kExMaxSize)
        return -1;
    char file[VQ_EXT_FILE_MAX];
    if (vq_companion_file(card_path, generation, nullptr, file) != 0) return -1;
    // Bytes handed in by the caller replace the file on disk, but must have exactly the linked
    // length and pass the same checks.
    if (companion != nullptr) {
        if (given != length) return -1;
        memcpy(x->pending, companion, length);
    } else if (vq_read_whole(file, x->pending, length) != (long)length) {
        return -1;
    }
    const uint8_t *p = x->pending;
    // The stored name must end within its field, or the strcmp below could run past it.
    if (memchr(p + ms::kExBaseNameAt, 0, ms::kExBaseNameSize) == nullptr) return -1;
    if (ms::Crc32(p, length) != ms::ReadU32(link + ms::kLinkCrcAt)) return -1;
    // Generation and base name tie the companion to this card, so a valid companion copied from
    // another card or an older generation is refused.
    if (ms::ReadU32(p + ms::kExGenerationAt) != generation) return -1;
    if (strcmp((const char *)p + ms::kExBaseNameAt, vq_card_base_name(card_path)) != 0) return -1;
    if (ms::Crc32Skipping(p, length, ms::kExCrcAt) != ms::ReadU32(p + ms::kExCrcAt)) return -1;
    if (!ms::ExWellFormed(p, length) || ms::ReadU16(p + ms::kExCountAt) != link[ms::kLinkCountAt])
        return -1;
    // The content ledger has a single accepted shape: version 1, flags 1, 2048 bytes. A companion
    // without that section passes.
    const uint8_t *content = vq_image_entry(p, "vq_host/content");
    if (content != nullptr && (ms::ReadU16(content + ms::kExEntryVersionAt) != 1 ||
                               ms::ReadU16(content + ms::kExEntryFlagsAt) != 1 ||
                               ms::ReadU32(content + ms::kExEntrySizeAt) != 2048))
        return -1;
    return 0;
}

// Admission of the sections: the candidates of the registered sections
// present in the companion.
static void admit_sections(const uint8_t *card)
{
    VqCompanion *x = &g_vq_ext;
    for (int i = 0; i < g_vq_section_count; i++) {
        VqSectionSlot *s = &g_vq_sections[i];
        const VqExtensionSection *d = s->section;
        // Status ends as 0 when the section is absent, 1 when its candidate is accepted and -1
        // when it is refused. Only the candidates are filled here; the sections' live data is not
        // copied over.
        s->status = 0;
        const uint8_t *e = vq_image_entry(x->pending, s->name);
        if (e == nullptr) continue;
        uint8_t *cand = x->candidates[i];
        memset(cand, 0, sizeof x->candidates[i]);
        uint32_t version = ms::ReadU16(e + ms::kExEntryVersionAt);
        uint32_t flags = ms::ReadU16(e + ms::kExEntryFlagsAt);
        uint32_t size = ms::ReadU32(e + ms::kExEntrySizeAt);
        const uint8_t *data = x->pending + ms::ReadU32(e + ms::kExEntryOffsetAt);
        // An exact match is copied. An older version needs an upgrade function that fills the
        // candidate and returns 0; a newer version, or a same-version entry of another size, is
        // refused.
        if (version == d->version && flags == 1 && size == d->size)
            memcpy(cand, data, size);
        else if (!(version < d->version && flags <= 1 && d->upgrade != nullptr &&
                   d->upgrade(cand, data, size, version) == 0)) {
            s->status = -1;
            continue;
        }
        // check sees the candidate alone, validate also sees the card and runs only if check
        // passed.
        int bad = (d->check != nullptr && d->check(cand) != 0) ||
                  (d->validate != nullptr && d->validate(cand, card) != 0);
        s->status = bad ? -1 : 1;
    }
}

// Decides whether a card and its companion may be loaded. Without companion bytes, or with a
// length of 0, the file named by the link is read. Returns 0 with admitted set, or -1 on any
// failure.
int vq_extension_admit(const char *card_path, const uint8_t *card, const uint8_t *companion,
                       uint32_t length)
{
    VqCompanion *x = &g_vq_ext;
    vq_extension_clear_admission();
    if (card_path == nullptr || card == nullptr || strlen(card_path) > VQ_EXT_PATH - 1) return -1;
    vq_text(x->pending_path, sizeof x->pending_path, "%s", card_path);
    if (companion != nullptr && length == 0) companion = nullptr;

    uint8_t link[ms::kLinkSize];
    uint32_t version = 0, link_length = 0;
    // A record larger than the buffer already fails in the peek; a shorter one is caught by the
    // length test further down. A card whose container header fails its checksum is refused here
    // too.
    int found = vq_save_peek(card, ms::kLinkRecordName, &version, link, sizeof link, &link_length);
    if (found < 0) return -1;
    for (int i = 0; i < g_vq_section_count; i++)
        g_vq_sections[i].status = 0;
    if (found == 0) {
        // A card without a link has no companion, so companion bytes supplied with it are a
        // mismatch.
        if (companion != nullptr || !vq_reg_readonly_begin()) return -1;
        int rc = vq_save_prepare_load(card);
        vq_reg_readonly_end();
        if (rc != 0) return -1;
        x->admitted = 1;
        return 0;
    }
    if (version != 1 || link_length != ms::kLinkSize) return -1;
    if (check_companion(card_path, link, companion, length) != 0) return -1;
    if (!vq_reg_readonly_begin()) return -1;
    admit_sections(card);
    int rc = vq_save_prepare_load(card);
    // The read-only phase is closed before rc is looked at, so a failed preparation does not leave
    // it open.
    vq_reg_readonly_end();
    if (rc != 0) return -1;
    // A refused section normally just keeps status -1 and the load goes on. The content ledger is
    // the exception, since it describes equipment records inside the card itself.
    for (int i = 0; i < g_vq_section_count; i++)
        if (g_vq_sections[i].status == -1 && strcmp(g_vq_sections[i].name, "vq_host/content") == 0)
            return -1;
    x->pending_length = ms::ReadU32(link + ms::kLinkLengthAt);
    x->admitted = 1;
    return 0;
}

int vq_mod_load_admit(const char *card_path, const uint8_t *card)
{
    return vq_extension_admit(card_path, card, nullptr, 0);
}
