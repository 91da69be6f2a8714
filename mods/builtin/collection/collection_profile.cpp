// The bestiary's cross-game profile: the table behind vq_collection.ini, its
// reader and writer, the one-time import of the legacy vq_collection.dat and
// the adapter through which saved games promote staged purchases.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vq/mod_save_format.h>

#include "mods/builtin/collection/collection.h"
#include "mods/builtin/vq_profile_file.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/services/vq_service.h"

namespace ms = vq::modsave;

// A fixed table of entries, each found by kind and key, is filled from a text file and written
// back whole. Setters change the table and raise dirty; a save clears it, and the tick writes
// whatever is still pending. vq_profile_load has to run before other use because it empties the
// table. The read_only flag, set for a newer format or an unreadable file, stops all writing while
// the table still works in memory.
VqProfile g_vq_profile;
const char kVqCollectionDomain[] = "vq_collection/knowledge";

// RETRY_FRAMES counts calls of vq_profile_tick, not time.
enum { KIND_CREATURE = 0, KIND_COSTUME = 1, PATH_MAX_BYTES = 1100, RETRY_FRAMES = 60 };

// A null or empty key matches nothing. The result points into the table, and vq_profile_clear
// moves entries, so it must not be kept across that call.
static VqProfileEntry *find_entry(int kind, const char *key)
{
    if (key == nullptr || key[0] == '\0') return nullptr;
    for (int i = 0; i < g_vq_profile.count; i++) {
        VqProfileEntry &e = g_vq_profile.entries[i];
        if (e.kind == kind && strcmp(e.key, key) == 0) return &e;
    }
    return nullptr;
}

// Returns null when the table is full or the key is too long to store uncut. The key itself must
// not be null, since its length is read.
static VqProfileEntry *find_or_add(int kind, const char *key)
{
    VqProfileEntry *e = find_entry(kind, key);
    if (e || g_vq_profile.count >= VQ_PROFILE_MAX || strlen(key) > VQ_PROFILE_KEY_MAX) return e;
    e = &g_vq_profile.entries[g_vq_profile.count++];
    // A slot can still hold an old entry, because clearing and loading only lower the count.
    memset(e, 0, sizeof *e);
    e->kind = uint8_t(kind);
    snprintf(e->key, sizeof e->key, "%s", key);
    return e;
}

// A creature without an entry reads as no tiers and 0 kills, so callers needn't tell the two
// apart. kills may be null.
unsigned vq_profile_creature(const char *key, unsigned *kills)
{
    const VqProfileEntry *e = find_entry(KIND_CREATURE, key);
    if (kills) *kills = e ? e->kills : 0;
    return e ? e->tiers : 0;
}

// Replaces both values instead of merging them; a caller that wants to keep one has to read it
// first.
void vq_profile_set_creature(const char *key, unsigned tiers, unsigned kills)
{
    if (!vq_profile_key_ok(key)) return;
    VqProfileEntry *e = find_or_add(KIND_CREATURE, key);
    if (e == nullptr) return;
    e->tiers = uint8_t(tiers & 7);
    // Kills are stored in one byte. Without the cap, 300 would wrap to 44.
    e->kills = uint8_t(kills > 255 ? 255 : kills);
    // Keeps the looked-at bits within the known tiers. If tiers go from 7 to 1, looked-at bits 7
    // become 1, and a tier unlocked again later counts as NEW.
    e->seen &= e->tiers;
    g_vq_profile.dirty = 1;
}

unsigned vq_profile_creature_seen(const char *key)
{
    const VqProfileEntry *e = find_entry(KIND_CREATURE, key);
    return e ? e->seen : 0;
}

// Never adds an entry, and leaves dirty alone when nothing changes, so no needless write follows.
void vq_profile_set_creature_seen(const char *key, unsigned bits)
{
    VqProfileEntry *e = find_entry(KIND_CREATURE, key);
    if (e == nullptr) return;
    const uint8_t seen = uint8_t(bits & e->tiers);
    if (seen == e->seen) return;
    e->seen = seen;
    g_vq_profile.dirty = 1;
}

// Packs the costume entries to the front in place. kept never passes i, so no entry is overwritten
// before it has been looked at.
void vq_profile_clear(void)
{
    int kept = 0;
    for (int i = 0; i < g_vq_profile.count; i++)
        if (g_vq_profile.entries[i].kind != KIND_CREATURE)
            g_vq_profile.entries[kept++] = g_vq_profile.entries[i];
    g_vq_profile.count = kept;
    g_vq_profile.dirty = 1;
}

static int data_path(char *buf, size_t size, const char *name)
{
    return vq_mod_path(buf, size, name) == 0 ? 0 : -1;
}

// The wardrobe keeps costumes in its own file once it has taken them over.
static int wardrobe_imported(void)
{
    char path[PATH_MAX_BYTES];
    if (data_path(path, sizeof path, "vq_wardrobe.ini") != 0) return 0;
    VqProfileReader r;
    // A missing or unreadable wardrobe file counts as not imported, so the costumes go on being
    // written to the collection file.
    if (vq_profile_open(&r, path) != 0) return 0;
    int found = 0;
    while (!found && vq_profile_next(&r))
        found = strncmp(r.line, "imported ", 9) == 0;
    vq_profile_close(&r);
    return found;
}

// Appends to out at *at; keeps counting past the end so the caller sees
// the size it needed.
static void put(char *out, size_t size, size_t *at, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
static void put(char *out, size_t size, size_t *at, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // Past the end, vsnprintf gets a null buffer of size 0 and still returns the length it needed.
    // With size 10 and 8 used, a 5-character text stores one character and the terminator, and the
    // position becomes 13.
    const int n = vsnprintf(*at < size ? out + *at : nullptr, *at < size ? size - *at : 0, fmt, ap);
    va_end(ap);
    if (n > 0) *at += size_t(n);
}

// Returns the full length without the terminator; the text in out is complete only if that is
// below size. With imported set, the worn and costume lines are left out, as the wardrobe file
// holds them.
size_t vq_profile_text(char *out, size_t size, int imported)
{
    size_t at = 0;
    if (size > 0) out[0] = '\0';
    put(out, size, &at, "format %d\n", 1);
    put(out, size, &at, "# Vantor Qel Collection: Bestiary unlocks kept across every game.\n");
    put(out, size, &at,
        "# creature <key> <bits: 1 met, 2 weaknesses, 4 loot> <kills> <bits looked at>\n");
    if (!imported && g_vq_profile.worn[0] != '\0')
        put(out, size, &at, "worn %s\n", g_vq_profile.worn);
    for (int i = 0; i < g_vq_profile.count; i++) {
        const VqProfileEntry &e = g_vq_profile.entries[i];
        if (e.kind == KIND_COSTUME) {
            if (!imported) put(out, size, &at, "costume %s\n", e.key);
        } else {
            // The number order is the one read_line expects: tiers, kills, looked-at bits.
            put(out, size, &at, "creature %s %u %u %u\n", e.key, unsigned(e.tiers),
                unsigned(e.kills), unsigned(e.seen));
        }
    }
    return at;
}

// Returns 1 only after the file was written, and dirty is cleared only then, so a failed save
// stays pending.
int vq_profile_save_checked(void)
{
    const int imported = wardrobe_imported();
    if (g_vq_profile.read_only) return 0;
    char path[PATH_MAX_BYTES];
    if (data_path(path, sizeof path, "vq_collection.ini") != 0) return 0;
    // Every entry fits one line of at most 90 characters.
    static char text[VQ_PROFILE_MAX * 96 + 512];
    const size_t n = vq_profile_text(text, sizeof text, imported);
    // A length equal to the buffer size is refused too: the terminator would have taken the last
    // character's place.
    if (n >= sizeof text) return 0;
    if (!vq_profile_write(path, text, n)) return 0;
    g_vq_profile.dirty = 0;
    return 1;
}

// Writes now; a failure is logged once until a write succeeds again, since
// the tick retries every second. A profile left unwritten on purpose (read
// only, or its file unreadable) was reported when it was loaded.
static int save_logged(void)
{
    static int s_failing;
    // Cleared so that an error left by some earlier call isn't logged as the cause of this one.
    errno = 0;
    const int ok = vq_profile_save_checked();
    // A failure makes the tick wait 60 calls before it tries again; a success ends the wait.
    g_vq_profile.retry = ok ? 0 : RETRY_FRAMES;
    if (!ok && !s_failing && !g_vq_profile.read_only)
        vq_mod_log(g_vq_col_mod, "could not save %s (%s): the Bestiary is kept for this session",
                   "vq_collection.ini", errno != 0 ? strerror(errno) : "path too long");
    s_failing = !ok;
    return ok;
}

int vq_profile_save(void)
{
    return save_logged();
}

// A failure message takes the place of done. A null done leaves the last message as it is on
// success.
int vq_profile_save_said(const char *done)
{
    const int ok = save_logged();
    if (!ok)
        vq_col_say("Bestiary not saved: vq_collection.ini can't be written (see vq_mods.log)");
    else if (done != nullptr)
        vq_col_say(done);
    return ok;
}

// While retry is above 0 a call only counts down, so after a failed save 60 calls pass before the
// next attempt.
void vq_profile_tick(void)
{
    if (g_vq_profile.retry > 0) {
        g_vq_profile.retry--;
        return;
    }
    if (g_vq_profile.dirty) save_logged();
}

static void read_line(const char *line)
{
    if (line[0] == '#') return;
    char word[16], value[64];
    // The widths leave room for the terminators in word and value. Lines with fewer than two words
    // are ignored.
    if (sscanf(line, "%15s %63s", word, value) != 2) return;
    if (strcmp(word, "format") == 0) {
        // A file of format 2 or later is still read as far as its lines are understood, but is
        // never written back, so content unknown here isn't lost.
        if (strtol(value, nullptr, 10) >= 2) g_vq_profile.read_only = 1;
    } else if (strcmp(word, "worn") == 0) {
        snprintf(g_vq_profile.worn, sizeof g_vq_profile.worn, "%s", value);
    } else if (strcmp(word, "costume") == 0) {
        if (find_entry(KIND_COSTUME, value) == nullptr) find_or_add(KIND_COSTUME, value);
    } else if (strcmp(word, "creature") == 0) {
        unsigned tiers = 0, kills = 0, seen = 0;
        // The starred conversions skip the two words already read and don't count, so got is the
        // count of numbers.
        const int got = sscanf(line, "%*15s %*63s %u %u %u", &tiers, &kills, &seen);
        if (got < 2) return;
        // A line without the third number counts as fully looked at, or each of its tiers would
        // show up as NEW.
        if (got < 3) seen = tiers;
        VqProfileEntry *e = find_or_add(KIND_CREATURE, value);
        if (e == nullptr) return;
        // The same limits as in the setters are applied here, so a file edited by hand can't break
        // them. If a key occurs twice, the later line wins.
        e->tiers = uint8_t(tiers & 7);
        e->kills = uint8_t(kills > 255 ? 255 : kills);
        e->seen = uint8_t(seen & e->tiers);
    }
}

// A profile file that is there but cannot be read stays as it is: the
// Bestiary runs from an empty table and writes nothing this session.
static void unreadable(const char *path, const char *name, const char *why)
{
    g_vq_profile.read_only = 1;
    vq_mod_log(g_vq_col_mod, "%s cannot be read (%s): left as it is, the Bestiary is not saved",
               path, why);
    char text[128];
    snprintf(text, sizeof text, "Bestiary: %s can't be read, progress is not saved (vq_mods.log)",
             name);
    vq_toast(text);
}

// Runs only when there is no ini file. A missing file or one that fails the format checks leaves
// the table empty without a message; a read failure makes the session read only.
static void import_legacy(void)
{
    char path[PATH_MAX_BYTES];
    if (data_path(path, sizeof path, "vq_collection.dat") != 0) return;
    VqProfileReader r;
    const int opened = vq_profile_open(&r, path);
    if (opened == VQ_PROFILE_UNREADABLE) unreadable(path, "vq_collection.dat", r.why);
    if (opened != VQ_PROFILE_OPENED) return;
    // The extra byte exposes a file that is too long: it would read one byte more than the exact
    // size required below.
    uint8_t b[ms::kCollectionFileSize + 1];
    const size_t got = fread(b, 1, sizeof b, r.file);
    // Closing also reports read errors, so its result is checked before any of the bytes are used.
    if (vq_profile_close(&r) != VQ_PROFILE_OPENED) {
        unreadable(path, "vq_collection.dat", r.why);
        return;
    }
    if (got != ms::kCollectionFileSize || memcmp(b, ms::kCollectionFileMagic, 4) != 0 ||
        vq::ReadU32(b + ms::kCollectionFileVersionAt) != ms::kCollectionFileVersion ||
        vq::ReadU32(b + ms::kCollectionFileCheckAt) !=
            ms::LegacyHash(ms::kCollectionFileCheck, b, ms::kCollectionFileCheckAt))
        return;
    for (int i = 0; i < int(ms::kCollectionFileCreatures); i++) {
        // One byte per creature: the low three bits are the tiers, the upper five the kills. 43
        // gives tiers 3 and 5 kills; 31 kills is the most it can hold.
        const uint8_t v = b[ms::kCollectionFileCreaturesAt + size_t(i)];
        const char *key = vq_pack_vq1_creature_key(i);
        if (v != 0 && key != nullptr) vq_profile_set_creature(key, v & 7u, v >> 3);
    }
    vq_mod_log(g_vq_col_mod, "imported the recomp's %s", "vq_collection.dat");
    // Once this write succeeds, the next load finds the ini file and doesn't import again.
    vq_profile_save();
}

void vq_profile_load(void)
{
    g_vq_profile.count = 0;
    g_vq_profile.worn[0] = '\0';
    g_vq_profile.read_only = 0;
    char path[PATH_MAX_BYTES];
    VqProfileReader r;
    // A path that can't be built is treated like a missing file. The reader is then never opened,
    // and the branch taken doesn't touch it.
    const int opened = data_path(path, sizeof path, "vq_collection.ini") != 0
                           ? VQ_PROFILE_MISSING
                           : vq_profile_open(&r, path);
    if (opened == VQ_PROFILE_MISSING) {
        import_legacy();
    } else if (opened == VQ_PROFILE_UNREADABLE) {
        unreadable(path, "vq_collection.ini", r.why);
    } else {
        while (vq_profile_next(&r))
            read_line(r.line);
        // A read error may show up only at the end. The lines read so far are then dropped, so the
        // session doesn't run on half a profile.
        if (vq_profile_close(&r) != VQ_PROFILE_OPENED) {
            g_vq_profile.count = 0;
            g_vq_profile.worn[0] = '\0';
            unreadable(path, "vq_collection.ini", r.why);
        }
    }
    g_vq_profile.dirty = 0;
}

// Accepts bits 1 to 7 for a valid key in a writable profile. A full table still admits a creature
// that already has an entry, since promoting it needs no new slot.
int vq_transaction_admit(const char *key, uint32_t bits)
{
    if (bits == 0 || bits > 7 || !vq_profile_key_ok(key) || g_vq_profile.read_only) return 0;
    return find_entry(KIND_CREATURE, key) != nullptr || g_vq_profile.count < VQ_PROFILE_MAX;
}

uint8_t vq_transaction_owned(const char *key)
{
    return uint8_t(vq_profile_creature(key, nullptr));
}

// Checks admission again, because the table may have changed since the purchase was staged.
// Returns 1 only once the file is written; after a failed write the tier stays in the table and
// the tick retries.
int vq_transaction_promote(const char *key, uint32_t bits)
{
    if (!vq_transaction_admit(key, bits)) return 0;
    VqProfileEntry *e = find_or_add(KIND_CREATURE, key);
    if (e == nullptr) return 0;
    // The looked-at bits stay as they were, so the new tier shows as NEW.
    e->tiers = uint8_t((e->tiers | bits) & 7);
    g_vq_profile.dirty = 1;
    return vq_profile_save();
}

void vq_profile_transactions_init(void)
{
    // Static, so the record and its function pointers outlive this call.
    static const VqProfileProduct product = {
        sizeof(VqProfileProduct), kVqCollectionDomain,  7,
        vq_transaction_admit,     vq_transaction_owned, vq_transaction_promote};
    const VqProfileTransactions *tx =
        static_cast<const VqProfileTransactions *>(vq_service_get("profile_transactions", 1));
    // The size is tested before add, so that the pointer is read only from a table large enough.
    // If any test fails, only a log line follows and the rest of the profile works as before.
    if (tx == nullptr || tx->size < 32 || tx->add == nullptr || tx->add(&product) == 0)
        vq_mod_log(g_vq_col_mod, "profile transaction adapter unavailable");
}
