/*
 * Reads text files line by line and replaces them whole. A reader is opened, stepped with the next
 * call until it gives 0, then closed; closing is where a read error that ended the loop is told
 * apart from a normal end. Writing prepares a temporary and then commits it, with the progress
 * carried in the caller's LumoReplace. No state is kept here between calls.
 */
#include "mods/builtin/vq_profile_file.h"

#include "mods/host/lifecycle/vq_mod.h"
#include "platform/lumo_regular_file.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int vq_profile_key_ok(const char *key)
{
    if (key == nullptr) return 0;
    size_t n = 0;
    for (; key[n] != '\0'; n++) {
        const char c = key[n];
        const int ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '/' || c == '.';
        // A character at index 63 would be the 64th, so a key of 63 passes and one of 64 is
        // refused.
        if (!ok || n >= VQ_PROFILE_KEY_MAX) return 0;
    }
    return n > 0;
}

int vq_profile_open(VqProfileReader *r, const char *path)
{
    r->line[0] = '\0';
    r->why = nullptr;
    LumoRegularFailure why = LUMO_REGULAR_OK;
    r->file = lumo_fopen_regular(path, &why);
    if (r->file != nullptr) return VQ_PROFILE_OPENED;
    // errno must still be the one from the open: a call put in between could make a missing file
    // look unreadable.
    if (lumo_regular_missing(why, errno)) return VQ_PROFILE_MISSING;
    r->why = lumo_regular_reason(why, errno);
    return VQ_PROFILE_UNREADABLE;
}

int vq_profile_next(VqProfileReader *r)
{
    if (r->file == nullptr) return 0;
    size_t n = 0;
    int c;
    int any = 0;
    while ((c = fgetc(r->file)) != EOF) {
        any = 1;
        if (c == '\n') break;
        // Characters past the limit are read but not stored, so a 300-character line gives its
        // first 255 and the next call starts on the following line.
        if (n < VQ_PROFILE_LINE_MAX) r->line[n++] = char(c);
    }
    // An empty line still returns 1; only EOF before any character gives 0.
    if (!any) return 0;
    if (n > 0 && r->line[n - 1] == '\r') n--;
    r->line[n] = '\0';
    return 1;
}

int vq_profile_close(VqProfileReader *r)
{
    int rc = VQ_PROFILE_OPENED;
    if (r->file && ferror(r->file)) {
        r->why = strerror(errno);
        rc = VQ_PROFILE_UNREADABLE;
    }
    if (r->file) fclose(r->file);
    r->file = nullptr;
    return rc;
}

int vq_profile_is_file(const char *path)
{
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int vq_profile_folder_unlisted(const char *mod, const char *folder)
{
    char path[LUMO_REPLACE_PATH_MAX];
    const int n = snprintf(path, sizeof path, "%s", folder != nullptr ? folder : "");
    if (n <= 0 || n >= int(sizeof path)) return 0;
    // "file/" on a plain file would fail in stat with ENOTDIR and be logged as unreadable. The
    // bound i > 0 keeps "/" itself.
    for (int i = n - 1; i > 0 && path[i] == '/'; i--)
        path[i] = '\0';
    struct stat st;
    const int looked = stat(path, &st);
    if (looked != 0 && errno == ENOENT) return 0;
    if (looked == 0 && !S_ISDIR(st.st_mode))
        vq_mod_log(mod, "%s: not a folder, left as it is", path);
    else
        vq_mod_log(mod, "%s: can't read the folder, left as it is", path);
    return 1;
}

int vq_profile_prepare(LumoReplace *r, const char *path, const char *text, size_t size)
{
    r->fd = -1;
    r->temp[0] = '\0';
    struct stat st;
    // lstat does not follow links, so a symbolic link at path is refused instead of being replaced
    // by the rename.
    if (path == nullptr || (lstat(path, &st) == 0 && !S_ISREG(st.st_mode))) {
        errno = EINVAL;
        return -1;
    }
    char temp[LUMO_REPLACE_PATH_MAX];
    const int n = snprintf(temp, sizeof temp, "%s.tmp.%lu", path, (unsigned long)getpid());
    if (n < 0 || n >= int(sizeof temp)) return -1;
    if (lumo_replace_open(r, path, temp) != 0) return -1;
    if (lumo_replace_write(r, text, size) != 0) return -1;
    return lumo_replace_finish_temp(r);
}

int vq_profile_commit(LumoReplace *r)
{
    return lumo_replace_commit(r);
}

int vq_profile_write(const char *path, const char *text, size_t size)
{
    LumoReplace r;
    if (vq_profile_prepare(&r, path, text, size) != 0) return 0;
    return vq_profile_commit(&r) == 0;
}
