// vq_wardrobe.ini: the costumes owned and the costume worn, kept across every
// game. Written whole through the program's replace-a-file road; a purchase
// writes in two phases (a synced temporary file, then the rename) so that Junk
// is spent only between them. A new profile imports once from the
// collection's files.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mods/builtin/vq_profile_file.h"
#include "mods/builtin/wardrobe/wardrobe_core.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/services/vq_service.h"
#include "platform/lumo_replace.h"

#include <vq/mod_save_format.h>

// Keeps the owned and worn keys in static memory and mirrors them to one text file. Loading fills
// the arrays from that file or from an older collection file; edits afterwards only mark memory
// dirty, and a save or the tick writes everything anew. Each write goes through prepare and
// commit, which share a single replace state, so only one can be open at a time. A generation
// counter, raised by each edit, lets commit notice that memory moved on after the prepare. The
// host's purchase service reaches the same list through the callbacks at the end.
static const char *const kFile = "vq_wardrobe.ini";
enum { PATH_MAX_WARD = 1100, TEMP_MAX = 1200 };
// Layout of the 160-byte legacy file: the check value at 152 covers the 152 bytes before it, the
// 8-byte costume mask fills bytes 8 to 15, and the worn row is the single byte at 16.
enum { LEGACY_SIZE = 160, LEGACY_CHECK_AT = 152, LEGACY_MASK_AT = 8, LEGACY_WORN_AT = 16 };

static char s_owned[VQ_WARD_OWNED_MAX][VQ_COSTUME_KEY_MAX];
static int s_count;
static char s_worn[VQ_COSTUME_KEY_MAX];
static char s_imported[24];
static int s_dirty, s_read_only, s_prepared;
static int32_t s_generation, s_prepared_generation;
static char s_prepared_key[VQ_COSTUME_KEY_MAX];
static LumoReplace s_road;
static int s_retry;
// A file of the profile (or of its import) is there but cannot be read: it
// stays as it is and the wardrobe writes nothing this session.
static int s_unreadable;

static void copy_text(char *out, size_t size, const char *in)
{
    const size_t n = in != nullptr ? strnlen(in, size - 1) : 0;
    if (n > 0) memcpy(out, in, n);
    out[n] = '\0';
}

static void unreadable(const char *path, const char *why)
{
    s_unreadable = 1;
    vq_mod_log("vq_wardrobe", "%s cannot be read (%s): left as it is, costumes are not saved", path,
               why);
    vq_toast("Wardrobe: a profile file can't be read, costumes are not saved (vq_mods.log)");
}

// Each edit of the owned or worn keys has to end here: the flag makes the tick write it, and the
// new generation invalidates a file prepared before it.
static void changed(void)
{
    s_dirty = 1;
    s_generation++;
}

static int find(const char *key)
{
    for (int i = 0; i < s_count; i++)
        if (strcmp(s_owned[i], key) == 0) return i;
    return -1;
}

// Appends key under the list's limits; 1 when added.
static int append(const char *key)
{
    // Empty, overlong and duplicate keys are refused, not cut, so a shortened key can never pass
    // for another costume.
    if (key == nullptr || key[0] == '\0' || strlen(key) >= VQ_COSTUME_KEY_MAX) return 0;
    if (find(key) >= 0 || s_count >= VQ_WARD_OWNED_MAX) return 0;
    copy_text(s_owned[s_count++], VQ_COSTUME_KEY_MAX, key);
    changed();
    return 1;
}

// Reads a profile file by the wardrobe's rules: VQ_PROFILE_MISSING,
// VQ_PROFILE_UNREADABLE (reported), or the number of "worn" and "costume"
// lines.
static int read_profile(const char *name)
{
    char path[PATH_MAX_WARD];
    if (vq_mod_path(path, sizeof path, name) != 0) return VQ_PROFILE_MISSING;
    VqProfileReader r;
    const int opened = vq_profile_open(&r, path);
    if (opened != VQ_PROFILE_OPENED) {
        if (opened == VQ_PROFILE_UNREADABLE) unreadable(path, r.why);
        return opened;
    }
    int found = 0;
    while (vq_profile_next(&r)) {
        const char *line = r.line;
        if (line[0] == '#') continue;
        char word[16], value[64];
        // The widths leave room for the terminator, and 63 characters is also the longest key
        // allowed. A line without a second word is skipped.
        if (sscanf(line, "%15s %63s", word, value) != 2) continue;
        if (strcmp(word, "worn") == 0) {
            copy_text(s_worn, sizeof s_worn, value);
            found++;
        } else if (strcmp(word, "costume") == 0) {
            append(value);
            found++;
        } else if (strcmp(word, "imported") == 0) {
            copy_text(s_imported, sizeof s_imported, value);
        } else if (strcmp(word, "format") == 0) {
            int format = 0;
            // A format above 1 still loads what it can but blocks every write, so lines this
            // reader does not know are not lost.
            if (sscanf(value, "%d", &format) == 1 && format > 1) s_read_only = 1;
        }
    }
    // A read error may surface only at the close, after some lines were already taken in;
    // vq_ward_profile_load then throws those away.
    if (vq_profile_close(&r) != VQ_PROFILE_OPENED) {
        unreadable(path, r.why);
        return VQ_PROFILE_UNREADABLE;
    }
    return found;
}

// The legacy binary collection file: its costume bits and worn row. 1 when
// it was whole and checked.
static int import_legacy(void)
{
    char path[PATH_MAX_WARD];
    if (vq_mod_path(path, sizeof path, "vq_collection.dat") != 0) return 0;
    VqProfileReader r;
    const int opened = vq_profile_open(&r, path);
    if (opened == VQ_PROFILE_UNREADABLE) unreadable(path, r.why);
    if (opened != VQ_PROFILE_OPENED) return 0;
    // The extra byte exposes a file that is too long: 161 bytes or more make got 161, which fails
    // the size test below.
    uint8_t b[LEGACY_SIZE + 1];
    const size_t got = fread(b, 1, sizeof b, r.file);
    if (vq_profile_close(&r) != VQ_PROFILE_OPENED) {
        unreadable(path, r.why);
        return 0;
    }
    namespace ms = vq::modsave;
    if (got != LEGACY_SIZE || memcmp(b, "VQCL", 4) != 0 || vq::ReadU32(b + 4) != 1 ||
        ms::LegacyHash(ms::kCatalogCheck, b, LEGACY_CHECK_AT) != vq::ReadU32(b + LEGACY_CHECK_AT))
        return 0;
    // Two 32-bit reads form one 64-bit mask, the second supplying the upper half.
    const uint64_t mask = uint64_t(vq::ReadU32(b + LEGACY_MASK_AT)) |
                          uint64_t(vq::ReadU32(b + LEGACY_MASK_AT + 4)) << 32;
    // Bit i stands for built-in row i, so a mask of 0x0A adds rows 1 and 3. Bits above the last
    // row give a NULL key, which append refuses.
    for (unsigned i = 1; i < 64; i++)
        if ((mask >> i) & 1) append(vq_pack_vq1_costume_key(i));
    const char *worn =
        b[LEGACY_WORN_AT] != 0 ? vq_pack_vq1_costume_key(b[LEGACY_WORN_AT]) : nullptr;
    if (worn != nullptr) copy_text(s_worn, sizeof s_worn, worn);
    return 1;
}

// A service table that reports a size under 32 is treated as absent, so callers have just one NULL
// case to handle.
static const VqProfileTransactions *transactions(void)
{
    const auto *t =
        static_cast<const VqProfileTransactions *>(vq_service_get("profile_transactions", 1));
    return t != nullptr && t->size >= 32 ? t : nullptr;
}

// The whole file as it is written, with extra owned as one more costume.
static int write_line(LumoReplace *r, const char *word, const char *value)
{
    char buf[32 + VQ_COSTUME_KEY_MAX];
    const int n = snprintf(buf, sizeof buf, "%s %s\n", word, value);
    // Text that did not fit counts as a failure, so no half line reaches the file.
    return n > 0 && n < int(sizeof buf) ? lumo_replace_write(r, buf, size_t(n)) : -1;
}

static int write_text(LumoReplace *r, const char *extra)
{
    static const char kHead[] =
        "format 1\n# Vantor Qel Wardrobe: costumes kept across every game.\n"
        "# imported <where these first came from>; costume <key> = owned; worn <key>\n";
    if (lumo_replace_write(r, kHead, sizeof kHead - 1) != 0) return -1;
    if (write_line(r, "imported", s_imported[0] != '\0' ? s_imported : "none") != 0) return -1;
    if (s_worn[0] != '\0' && write_line(r, "worn", s_worn) != 0) return -1;
    for (int i = 0; i < s_count; i++)
        if (write_line(r, "costume", s_owned[i]) != 0) return -1;
    // A purchased key is written while memory does not hold it yet; testing it with find keeps a
    // key that is already owned from appearing twice.
    if (extra != nullptr && extra[0] != '\0' && find(extra) < 0 &&
        write_line(r, "costume", extra) != 0)
        return -1;
    return 0;
}

// NULL writes the profile as it stands. The key goes only into the temporary file, so a purchase
// that is cancelled leaves the owned list untouched.
int vq_ward_profile_prepare_owned(const char *key)
{
    if (s_prepared || s_read_only || s_unreadable) return 0;
    if (key != nullptr) {
        if (key[0] == '\0' || strlen(key) >= VQ_COSTUME_KEY_MAX) return 0;
        // A full list still accepts a key it already holds, because that needs no new slot.
        if (find(key) < 0 && s_count >= VQ_WARD_OWNED_MAX) return 0;
    }
    char path[PATH_MAX_WARD], temp[TEMP_MAX];
    if (vq_mod_path(path, sizeof path, kFile) != 0) return 0;
    struct stat st;
    // lstat does not follow links, so a symbolic link or folder at this path is refused instead of
    // replaced. A path that does not exist yet passes.
    if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) return 0;
    const int n = snprintf(temp, sizeof temp, "%s.tmp.%lu", path, (unsigned long)getpid());
    if (n < 0 || n >= int(sizeof temp)) return 0;
    if (lumo_replace_open(&s_road, path, temp) != 0) return 0;
    if (write_text(&s_road, key) != 0 || lumo_replace_finish_temp(&s_road) != 0) {
        lumo_replace_cancel(&s_road);
        return 0;
    }
    // A NULL key is stored as empty text, which append refuses at the commit, so a plain save adds
    // nothing.
    copy_text(s_prepared_key, sizeof s_prepared_key, key);
    s_prepared_generation = s_generation;
    s_prepared = 1;
    return 1;
}

int vq_ward_profile_commit_owned(void)
{
    if (!s_prepared) return 0;
    s_prepared = 0;
    // For example, a prepare at generation 7 followed by a change of costume gives 8: the
    // temporary file lacks that change and is dropped. The change is still marked dirty, so the
    // tick can write it.
    if (s_generation != s_prepared_generation) {
        lumo_replace_cancel(&s_road);
        return 0;
    }
    if (lumo_replace_commit(&s_road) != 0) {
        // A failed folder sync comes after the rename: the new file is in
        // place but not known to survive, so memory stays dirty.
        lumo_replace_cancel(&s_road);
        return 0;
    }
    // The order matters: append marks memory dirty for a new key, yet the file just put in place
    // already contains it, so the flag is cleared afterwards.
    append(s_prepared_key);
    s_dirty = 0;
    return 1;
}

void vq_ward_profile_cancel_owned(void)
{
    if (s_prepared) lumo_replace_cancel(&s_road);
    s_prepared = 0;
}

int vq_ward_profile_save(void)
{
    static int s_failing;
    // Reset so that the log names only an error from this attempt; a refusal that sets no errno
    // reads "refused".
    errno = 0;
    const int ok = vq_ward_profile_prepare_owned(nullptr) && vq_ward_profile_commit_owned();
    // The wait is counted in ticks and keeps a failing disk from being written to on every tick.
    s_retry = ok ? 0 : 60;
    // Said once until a write succeeds again: the tick retries every second.
    if (!ok && !s_failing && !s_read_only && !s_unreadable)
        vq_mod_log("vq_wardrobe", "could not save %s (%s): costumes are kept for this session",
                   kFile, errno != 0 ? strerror(errno) : "refused");
    s_failing = !ok;
    return ok;
}

void vq_ward_profile_load(void)
{
    vq_ward_profile_cancel_owned();
    // Raised even when nothing is read, since the lists are emptied here and count as a new state.
    s_generation++;
    s_retry = 0;
    s_count = 0;
    s_worn[0] = s_imported[0] = '\0';
    s_read_only = s_unreadable = 0;
    const int found = read_profile(kFile);
    if (found >= 0) {
        if (s_imported[0] == '\0') copy_text(s_imported, sizeof s_imported, "none");
        if (s_read_only)
            vq_mod_log("vq_wardrobe", "%s is from a newer Wardrobe: read only, never rewritten",
                       kFile);
        // append marked memory dirty while reading, although it now matches the file.
        s_dirty = 0;
        return;
    }
    if (found == VQ_PROFILE_MISSING) {
        // A text file without a single worn or costume line counts as nothing to import, and the
        // binary file is tried next.
        if (read_profile("vq_collection.ini") > 0) {
            copy_text(s_imported, sizeof s_imported, "vq_collection.ini");
        } else if (!s_unreadable) {
            s_count = 0;
            s_worn[0] = '\0';
            copy_text(s_imported, sizeof s_imported,
                      import_legacy() ? "vq_collection.dat" : "none");
        }
    }
    // The profile, or a source it would import, cannot be read: the session
    // starts empty and no new file hides what the next start may read.
    if (s_unreadable) {
        s_count = 0;
        s_worn[0] = '\0';
        copy_text(s_imported, sizeof s_imported, "none");
        s_dirty = 0;
        return;
    }
    vq_mod_log("vq_wardrobe", "new %s: imported %s (%d costumes%s)", kFile, s_imported, s_count,
               s_worn[0] != '\0' ? ", one worn" : "");
    // Writing at once is what makes the import happen a single time: the next start finds this
    // file and does not look at the old ones.
    vq_ward_profile_save();
}

int vq_ward_profile_owned(const char *key)
{
    if (key == nullptr || key[0] == '\0') return 0;
    if (find(key) >= 0) return 1;
    const VqProfileTransactions *t = transactions();
    // A purchase still waiting at the host counts as owned, so the costume is not offered for sale
    // again before it is promoted into the list.
    return t != nullptr && t->pending != nullptr && t->pending(VQ_WARD_DOMAIN, key) != 0 ? 1 : 0;
}

void vq_ward_profile_own(const char *key)
{
    append(key);
}

int vq_ward_profile_forget(const char *key)
{
    const int i = key != nullptr && key[0] != '\0' ? find(key) : -1;
    if (i < 0) return 0;
    // Closes the gap and keeps the order. With 5 keys and i = 1, three rows move down; for the
    // last key the size is 0. Pointers from vq_ward_profile_owned_key may then show another key.
    memmove(s_owned[i], s_owned[i + 1], size_t(s_count - i - 1) * VQ_COSTUME_KEY_MAX);
    s_count--;
    changed();
    return 1;
}

const char *vq_ward_profile_worn(void)
{
    return s_worn;
}

void vq_ward_profile_set_worn(const char *key)
{
    // NULL leaves the text empty, and write_text then omits the worn line: the player's own
    // clothes.
    copy_text(s_worn, sizeof s_worn, key);
    changed();
}

void vq_ward_profile_clear(void)
{
    // s_imported stays as it was, so the file still tells where its first costumes came from.
    s_count = 0;
    s_worn[0] = '\0';
    changed();
}

void vq_ward_profile_tick(void)
{
    if (s_retry > 0) {
        s_retry--;
        return;
    }
    // A prepared purchase holds the one replace state, and a save now would be refused and start
    // the retry wait, so the tick leaves the change for later.
    if (s_dirty && !s_read_only && !s_unreadable && !s_prepared) vq_ward_profile_save();
}

/* ---- the ownership product of the host's profile purchases ---- */

static int tx_admit(const char *key, uint32_t bits)
{
    // The product has a single ownership bit, so any other value is refused, as is any key the
    // profile could not store or write.
    if (bits != 1 || s_read_only || s_unreadable || key == nullptr || key[0] == '\0' ||
        strlen(key) >= VQ_COSTUME_KEY_MAX)
        return 0;
    return find(key) >= 0 || s_count < VQ_WARD_OWNED_MAX ? 1 : 0;
}

static uint8_t tx_owned(const char *key)
{
    return key != nullptr && find(key) >= 0 ? 1 : 0;
}

// Can be repeated for the same key: append ignores one already listed and the save simply runs
// again. The result is that of the write, so 1 means the key has reached the profile file.
static int tx_promote(const char *key, uint32_t bits)
{
    if (!tx_admit(key, bits)) return 0;
    append(key);
    return vq_ward_profile_save();
}

void vq_ward_profile_transactions_init(void)
{
    static const VqProfileProduct product = {
        sizeof(VqProfileProduct), VQ_WARD_DOMAIN, 1, tx_admit, tx_owned, tx_promote};
    const VqProfileTransactions *t = transactions();
    if (t == nullptr || t->add == nullptr) return;
    if (t->add(&product) == 0) vq_mod_log("vq_wardrobe", "profile transaction adapter unavailable");
}

int vq_ward_profile_owned_count(void)
{
    return s_count;
}

const char *vq_ward_profile_owned_key(int i)
{
    return i >= 0 && i < s_count ? s_owned[i] : nullptr;
}

const char *vq_ward_profile_imported(void)
{
    return s_imported;
}

int vq_ward_profile_read_only(void)
{
    return s_read_only;
}

int vq_ward_profile_dirty(void)
{
    return s_dirty;
}

int vq_ward_profile_retry(void)
{
    return s_retry;
}
