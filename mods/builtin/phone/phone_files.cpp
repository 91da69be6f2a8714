// The call files: the built-in calls, their stamped copy vq1.txt in the
// vq_calls folder (kept up to date while the user leaves it alone), the
// user's own .txt files there, and showing that folder.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL3/SDL.h>
#include <SDL3/SDL_misc.h>

#include "mods/builtin/phone/phone.h"
#include "mods/builtin/vq_profile_file.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "platform/lumo_regular_file.h"
#include "platform/lumo_replace.h"

namespace
{

const char kMod[] = "vq_phone";
const char kCopy[] = "vq1.txt";
// Every stamped copy starts with these 11 characters, followed by 8 hex digits.
// vq_phone_copy_state() looks for them, so stamp_line() must go on writing exactly this text.
const char kStampHead[] = "# vq1 copy ";
// Room for the folder path. Buffers for a path inside it add 16 for the built-in copy's names
// ("/vq1.txt.new" and its ending zero take 13) or 300 for a user's file name.
const size_t kFolderMax = 1100;

// Problems met by the latest load: parser messages, unreadable or oversized files, an unlisted
// folder and calls that could not be added. It is set back to 0 at the start of each load.
int s_problems;
int s_files;

enum ReadResult { READ_OK, READ_MISSING, READ_UNREADABLE, READ_TOO_BIG, READ_NOT_FILE };

// Reads a regular file of at most VQ_PHONE_FILE_MAX bytes whole into a
// malloc'd buffer; a FIFO or device is never opened for a blocking read.
ReadResult read_file(const char *path, char **out, size_t *length)
{
    *out = nullptr;
    *length = 0;
    // The reason is tested before errno, so a path that is not a regular file is told apart from
    // one that is missing or can't be opened.
    int64_t size = 0;
    LumoRegularFailure why = LUMO_REGULAR_OK;
    const int fd = lumo_open_regular(path, O_RDONLY, &size, &why);
    if (fd < 0 && why == LUMO_REGULAR_NOT_REGULAR) return READ_NOT_FILE;
    if (fd < 0) return errno == ENOENT ? READ_MISSING : READ_UNREADABLE;
    if (uint64_t(size) > VQ_PHONE_FILE_MAX) {
        close(fd);
        return READ_TOO_BIG;
    }
    // The buffer has room for size + 1 bytes and gets no ending zero, so callers have to pass the
    // length along. On READ_OK the caller owns it and frees it; on any other result *out stays
    // null.
    char *bytes = static_cast<char *>(malloc(size_t(size) + 1));
    size_t done = 0;
    // One byte more than the size, so a file that grew is seen as such.
    while (bytes != nullptr && done <= size_t(size)) {
        const ssize_t got = read(fd, bytes + done, size_t(size) + 1 - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    close(fd);
    if (bytes == nullptr) return READ_UNREADABLE;
    // Checked again after reading, because the file may have grown since its size was taken. A
    // file of exactly VQ_PHONE_FILE_MAX bytes that gained one reads as one byte over and is
    // refused.
    if (done > VQ_PHONE_FILE_MAX) {
        free(bytes);
        return READ_TOO_BIG;
    }
    *out = bytes;
    *length = done;
    return READ_OK;
}

// The hash covers the built-in text alone, not this line. %08x pads it to the 8 digits that
// vq_phone_copy_state() reads back, and the closing newline marks where the hashed body starts.
// Returns the length without the ending zero.
int stamp_line(char *out, size_t size)
{
    return snprintf(out, size,
                    "# vq1 copy %08x: the game keeps this file up to date while you leave it as "
                    "it is. Once you change it, it's yours: newer calls go to vq1.txt.new.\n",
                    vq_phone_fnv(g_vq_calls_vq1_txt, g_vq_calls_vq1_txt_size));
}

// Returns 0 when the whole path fits and -1 when it would be cut, so that a shortened path is not
// opened or written by mistake.
int join(char *out, size_t size, const char *folder, const char *name)
{
    const int n = snprintf(out, size, "%s/%s", folder, name);
    return n > 0 && size_t(n) < size ? 0 : -1;
}

// Passed to vq_phone_parse_calls() as its message callback: each message goes to the log and adds
// one to the problem count.
void report_problem(void *user, const char *source, int line, const char *message)
{
    (void)user;
    vq_mod_log(kMod, "%s line %d: %s", source, line, message);
    s_problems++;
}

// Keeps the folder's copy of the built-in calls in step with the program.
void refresh_copy(const char *folder)
{
    char path[kFolderMax + 16], next[kFolderMax + 16];
    if (join(path, sizeof path, folder, kCopy) != 0 ||
        join(next, sizeof next, folder, "vq1.txt.new") != 0)
        return;
    char *bytes = nullptr;
    size_t length = 0;
    // A missing copy is not written again here, so a user who deletes vq1.txt keeps it deleted;
    // the loader then falls back on the built-in text.
    if (read_file(path, &bytes, &length) != READ_OK) return;
    // State 0 is up to date and 2 is edited while the game's calls are the same as when it was
    // stamped; neither needs any work. State 1 is an untouched but outdated copy, and 3 is edited
    // and outdated.
    const int state = vq_phone_copy_state(reinterpret_cast<const uint8_t *>(bytes), length,
                                          g_vq_calls_vq1_txt, g_vq_calls_vq1_txt_size);
    free(bytes);
    if (state == 3) {
        char *fresh = nullptr;
        size_t fresh_length = 0;
        // The .new file goes through the same state test, so it is rewritten only when its stamp
        // or body differs from the current calls, not at every load.
        const ReadResult got = read_file(next, &fresh, &fresh_length);
        const bool current =
            got == READ_OK &&
            vq_phone_copy_state(reinterpret_cast<const uint8_t *>(fresh), fresh_length,
                                g_vq_calls_vq1_txt, g_vq_calls_vq1_txt_size) == 0;
        // Fine for a failed read too: read_file() leaves the pointer null then, and free() ignores
        // null.
        free(fresh);
        // Something there that cannot be read is the user's: left as it is.
        if (got == READ_OK || got == READ_MISSING) {
            if (!current) vq_write_builtin(next);
        } else {
            vq_mod_log(kMod, "%s.new: can't read it, left as it is", kCopy);
        }
        vq_mod_log(kMod,
                   "%s: changed by you, so it's kept. The game's current calls are in %s.new: "
                   "copy over any you want, or rename it to %s to go back to the game's",
                   kCopy, kCopy, kCopy);
    } else if (state == 1) {
        if (vq_write_builtin(path))
            vq_mod_log(kMod, "%s: unchanged by you, updated to the game's calls", kCopy);
    }
}

// The array holds char pointers, so qsort() passes pointers to those pointers. Comparing by bytes
// gives a load order that does not depend on the locale: "B.txt" comes before "a.txt".
int by_bytes(const void *a, const void *b)
{
    return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

// Takes .txt in either case, with at least one character before it, and skips hidden files.
// vq1.txt.new ends in ".new", so it stays out until the user renames it.
bool is_call_file(const char *name)
{
    const size_t n = strlen(name);
    return name[0] != '.' && n > 4 && strcasecmp(name + n - 4, ".txt") == 0;
}

// Parses one file of the folder into the shared store; the folder's own vq1.txt comes through here
// as well. A file that can't be used is logged and counted as a problem, and loading goes on with
// the next one.
void read_user_file(const char *folder, const char *name)
{
    char path[kFolderMax + 300];
    if (join(path, sizeof path, folder, name) != 0) return;
    char *bytes = nullptr;
    size_t length = 0;
    switch (read_file(path, &bytes, &length)) {
    // Gone between the listing and the read: not counted as a problem.
    case READ_MISSING:
        return;
    case READ_NOT_FILE:
    case READ_UNREADABLE:
        vq_mod_log(kMod, "%s: can't read it", name);
        s_problems++;
        return;
    case READ_TOO_BIG:
        vq_mod_log(kMod, "%s: over 512 KB, left out", name);
        s_problems++;
        return;
    case READ_OK:
        break;
    }
    // The text is freed straight after parsing, so nothing in the store may go on pointing into
    // it.
    const int calls =
        vq_phone_parse_calls(vq_phone_store(), name, bytes, length, report_problem, nullptr);
    free(bytes);
    vq_mod_log(kMod, "%s: %d calls", name, calls);
    s_files++;
}

} // namespace

// 32-bit FNV-1a: each byte is xored in before the multiply. No bytes give 0x811C9DC5 and the
// single byte "a" gives 0xE40C292C. Stamps in users' folders hold these values, so a change here
// would make their untouched copies look edited.
uint32_t vq_phone_fnv(const void *data, size_t length)
{
    uint32_t h = 0x811C9DC5u;
    const uint8_t *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < length; i++) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

// Compares three hashes: the stamp, the file's body and the present built-in text. Bit 1 means the
// built-in text has changed since the stamp, bit 2 that the body has. With stamp A, body A and
// built-in B the result is 1; with body C it becomes 3.
int vq_phone_copy_state(const uint8_t *file, size_t length, const char *builtin,
                        size_t builtin_length)
{
    const size_t head = sizeof kStampHead - 1;
    // The head and its digits take 11 + 8 = 19 bytes, so anything shorter has no full stamp. A
    // file without one counts as untouched only if it equals the built-in text byte for byte; it
    // gets 1, and refresh_copy() then rewrites it with a stamp.
    if (length <= 18 || memcmp(file, kStampHead, head) != 0)
        return length == builtin_length && memcmp(file, builtin, length) == 0 ? 1 : 3;
    char digits[9];
    memcpy(digits, file + head, 8);
    digits[8] = 0;
    const uint32_t stamp = uint32_t(strtoul(digits, nullptr, 16));
    // The body starts after the first newline. Without a newline the body is empty, and its hash
    // is compared with the stamp like any other.
    const uint8_t *lf = static_cast<const uint8_t *>(memchr(file, '\n', length));
    const size_t body = lf != nullptr ? size_t(lf + 1 - file) : length;
    const uint32_t b = vq_phone_fnv(file + body, length - body);
    const uint32_t h = vq_phone_fnv(builtin, builtin_length);
    return (h != stamp ? 1 : 0) | (stamp != b ? 2 : 0);
}

// Returns 1 once the stamped copy is in place and 0 on failure. Failures are logged here, so
// callers log only success.
int vq_write_builtin(const char *path)
{
    char stamp[256];
    const int n = stamp_line(stamp, sizeof stamp);
    // Through a temporary sibling: a crash mid-write never leaves a cut copy
    // that would later count as changed by the user.
    LumoReplace r;
    if (lumo_replace_open(&r, path, nullptr) != 0) {
        vq_mod_log(kMod, "can't write %s", path);
        return 0;
    }
    // The || chain stops at the first failure, so the commit is reached only after the stamp and
    // the calls are both written.
    if (lumo_replace_write(&r, stamp, size_t(n)) != 0 ||
        lumo_replace_write(&r, g_vq_calls_vq1_txt, g_vq_calls_vq1_txt_size) != 0 ||
        lumo_replace_commit(&r) != 0) {
        lumo_replace_cancel(&r);
        vq_mod_log(kMod, "can't write %s", path);
        return 0;
    }
    return 1;
}

// Rebuilds all file calls from scratch and returns the number of problems. It must not run during
// a call, since the flow holds a pointer to the call being played.
int vq_phone_packs_load(void)
{
    // The registered calls were added as pointers into the store, so they are dropped before the
    // store is emptied and filled again.
    vq_phone_drop_file_calls();
    VqPhoneStore *store = vq_phone_store();
    store->call_count = store->line_count = store->room_count = store->pool_used = 0;
    s_problems = 0;
    s_files = 0;
    char folder[kFolderMax];
    char **names = nullptr;
    int count = 0;
    // Without a path, the list of names stays empty and the built-in calls are used.
    if (vq_mod_path(folder, sizeof folder, "vq_calls") == 0) {
        SDL_PathInfo info;
        if (SDL_GetPathInfo(folder, &info) && info.type == SDL_PATHTYPE_DIRECTORY) {
            // An existing folder only has its copy refreshed. The first copy is written in the
            // branch below, together with a new folder.
            refresh_copy(folder);
        } else if (info.type == SDL_PATHTYPE_NONE && SDL_CreateDirectory(folder)) {
            char path[kFolderMax + 16];
            if (join(path, sizeof path, folder, kCopy) == 0 && vq_write_builtin(path))
                vq_mod_log(kMod, "wrote %s: the game's calls, to edit", path);
        }
        names = SDL_GlobDirectory(folder, "*", SDL_GlobFlags(0), &count);
        if (names != nullptr) {
            qsort(names, size_t(count), sizeof names[0], by_bytes);
        } else if (vq_profile_folder_unlisted(kMod, folder)) {
            s_problems++; // the built-in calls stay in force
        }
    }
    // Only a copy that can be read stands for the built-in calls.
    bool has_copy = false;
    for (int i = 0; i < count; i++) {
        char path[kFolderMax + 300];
        if (strcasecmp(names[i], kCopy) != 0 || join(path, sizeof path, folder, names[i]) != 0)
            continue;
        // Opened only to see whether it can be, then closed. The name matches in either case, so
        // "VQ1.TXT" also stands for the built-in calls.
        const int fd = lumo_open_regular(path, O_RDONLY, nullptr, nullptr);
        if (fd >= 0) close(fd);
        has_copy = has_copy || fd >= 0;
    }
    // Either the copy or the built-in text is parsed, not both, or the same calls would be loaded
    // twice. This is also how a user can change or remove built-in calls.
    if (!has_copy)
        vq_phone_parse_calls(store, "vq1.txt (built in)", g_vq_calls_vq1_txt,
                             g_vq_calls_vq1_txt_size, report_problem, nullptr);
    for (int i = 0; i < count; i++)
        if (is_call_file(names[i])) read_user_file(folder, names[i]);
    SDL_free(names);
    int added = 0;
    // Calls are registered after every file is parsed, by pointers into the store. One that is
    // refused counts as a problem.
    for (int i = 0; i < store->call_count; i++) {
        if (vq_phone_add_file_call(&store->calls[i]) == 0)
            added++;
        else
            s_problems++;
    }
    // Reads "calls: 5 loaded from 2 file(s)" with a copy, or "calls: 5 loaded from the built-in
    // vq1.txt and 0 file(s)" without one.
    vq_mod_log(kMod, "calls: %d loaded from %s%d file(s), %d problem(s)", added,
               has_copy ? "" : "the built-in vq1.txt and ", s_files, s_problems);
    return s_problems;
}

int vq_phone_packs_problems(void)
{
    return s_problems;
}

int vq_phone_file_url(char *out, size_t size, const char *path)
{
    static const char kHex[] = "0123456789ABCDEF";
    size_t n = 0;
    const char *head = "file://";
    for (const char *c = head; *c != 0; c++) {
        if (n + 1 >= size) return 0;
        out[n++] = *c;
    }
    // Read as unsigned, so that bytes above 0x7F index kHex correctly: 0xC3 becomes "%C3".
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(path); *p != 0; p++) {
        const unsigned char c = *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || strchr("-._~/", c) != nullptr;
        // Needs room for the whole escape plus the ending zero, so an escape is not cut in half.
        if (n + (plain ? 1 : 3) >= size) return 0;
        if (plain) {
            out[n++] = char(c);
        } else {
            out[n++] = '%';
            out[n++] = kHex[c >> 4];
            out[n++] = kHex[c & 15];
        }
    }
    out[n] = 0;
    return 1;
}

int vq_phone_packs_open_folder(void)
{
    char folder[kFolderMax];
    if (vq_mod_path(folder, sizeof folder, "vq_calls") != 0) return 0;
    SDL_PathInfo info;
    // Creates a missing folder first, so there is something to show.
    if (!SDL_GetPathInfo(folder, &info)) SDL_CreateDirectory(folder);
    // Each encoded byte takes two extra characters. A folder path of the full 1099 characters
    // still fits with up to 146 of them; beyond that nothing is opened.
    char url[1400];
    if (!vq_phone_file_url(url, sizeof url, folder)) return 0;
    return SDL_OpenURL(url) ? 1 : 0;
}
