#include "mods/builtin/vq_profile_file.h"

#include "platform/lumo_regular_file.h"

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
        if (!ok || n >= VQ_PROFILE_KEY_MAX) return 0;
    }
    return n > 0;
}

int vq_profile_open(VqProfileReader *r, const char *path)
{
    r->file = nullptr;
    r->line[0] = '\0';
    r->file = lumo_fopen_regular(path, nullptr);
    return r->file != nullptr ? 0 : -1;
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
        if (n < VQ_PROFILE_LINE_MAX) r->line[n++] = char(c);
    }
    if (!any) return 0;
    if (n > 0 && r->line[n - 1] == '\r') n--;
    r->line[n] = '\0';
    return 1;
}

void vq_profile_close(VqProfileReader *r)
{
    if (r->file) fclose(r->file);
    r->file = nullptr;
}

int vq_profile_is_file(const char *path)
{
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int vq_profile_prepare(LumoReplace *r, const char *path, const char *text, size_t size)
{
    r->fd = -1;
    r->temp[0] = '\0';
    struct stat st;
    if (path == nullptr || (lstat(path, &st) == 0 && !S_ISREG(st.st_mode))) return -1;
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
