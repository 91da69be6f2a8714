// The replace-a-file road shared by every writer of the game program.
#include "platform/lumo_replace.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

std::atomic<int> s_fail_step{0};

// True when the test hook asks this step to fail (once).
bool injected(int step)
{
    int expected = step;
    return step != 0 && s_fail_step.compare_exchange_strong(expected, 0);
}

bool copy_path(char *out, const char *in)
{
    const size_t n = std::strlen(in);
    if (n == 0 || n >= LUMO_REPLACE_PATH_MAX) return false;
    std::memcpy(out, in, n + 1);
    return true;
}

int open_temp(LumoReplace *r, const char *target, const char *temp, int flags)
{
    r->fd = -1;
    r->failed = 0;
    r->temp[0] = '\0';
    if (!target || !copy_path(r->target, target)) return -1;
    if (temp) {
        if (!copy_path(r->temp, temp)) return -1;
    } else if (std::snprintf(r->temp, sizeof r->temp, "%s.tmp", target) >= int(sizeof r->temp)) {
        r->temp[0] = '\0';
        return -1;
    }
    if (injected(LUMO_REPLACE_OPEN)) {
        r->fd = -1;
        errno = EIO;
    } else {
        r->fd = open(r->temp, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    }
    if (r->fd < 0) {
        r->temp[0] = '\0'; // not ours: never remove a file we did not create
        return -1;
    }
    return 0;
}

} // namespace

void lumo_replace_fail_at(int step)
{
    s_fail_step.store(step);
}

int lumo_replace_open(LumoReplace *r, const char *target, const char *temp)
{
    return open_temp(r, target, temp, O_EXCL);
}

int lumo_replace_open_unique(LumoReplace *r, const char *target, const char *tag)
{
    r->fd = -1;
    r->failed = 0;
    r->temp[0] = '\0';
    if (!target || !tag) return -1;
    const char *slash = std::strrchr(target, '/');
    const int folder = slash ? int(slash - target) + 1 : 0;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long stamp =
        (unsigned long long)now.tv_sec * 1000000000ull + (unsigned long long)now.tv_nsec;
    // A name taken by a leftover (or by a writer of the same nanosecond)
    // only moves this writer on to the next number.
    for (int tries = 0; tries < 64; ++tries, ++stamp) {
        char temp[LUMO_REPLACE_PATH_MAX];
        const int n =
            std::snprintf(temp, sizeof temp, "%.*s.%s-%llu.tmp", folder, target, tag, stamp);
        if (n < 0 || n >= int(sizeof temp)) return -1;
        errno = 0;
        if (open_temp(r, target, temp, O_EXCL) == 0) return 0;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

int lumo_replace_open_reusing(LumoReplace *r, const char *target, const char *temp)
{
    // Whatever sits at the fixed name is a leftover of ours: it goes, and the
    // new temporary file is created afresh. Opening it in place could wait
    // on a FIFO for good, or write through a link into the file it names.
    // A folder there stays, and the exclusive create then refuses.
    char name[LUMO_REPLACE_PATH_MAX];
    if (temp ? !copy_path(name, temp)
             : std::snprintf(name, sizeof name, "%s.tmp", target ? target : "") >= int(sizeof name))
        return -1;
    const int removed = target && unlink(name) != 0 && errno != ENOENT ? errno : 0;
    const int opened = open_temp(r, target, name, O_EXCL);
    // What stopped the removal (a folder there, say) is the better reason.
    if (opened != 0 && removed != 0 && errno == EEXIST) errno = removed;
    return opened;
}

int lumo_replace_write(LumoReplace *r, const void *data, size_t size)
{
    if (r->fd < 0 || r->failed) return -1;
    const char *p = static_cast<const char *>(data);
    bool ok = !injected(LUMO_REPLACE_WRITE);
    while (ok && size > 0) {
        const ssize_t n = write(r->fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        size -= size_t(n);
    }
    if (!ok) {
        lumo_replace_cancel(r);
        r->failed = 1;
        return -1;
    }
    return 0;
}

int lumo_replace_finish_temp(LumoReplace *r)
{
    if (r->fd < 0 || r->failed) {
        lumo_replace_cancel(r);
        return -1;
    }
    const bool synced = !injected(LUMO_REPLACE_SYNC) && fsync(r->fd) == 0;
    const bool closed = close(r->fd) == 0 && !injected(LUMO_REPLACE_CLOSE);
    r->fd = -1;
    if (!synced || !closed) {
        lumo_replace_cancel(r);
        r->failed = 1;
        return -1;
    }
    return 0;
}

int lumo_replace_commit(LumoReplace *r)
{
    if (r->fd >= 0 && lumo_replace_finish_temp(r) != 0) return -1;
    if (r->failed || r->temp[0] == '\0') return -1;
    if (injected(LUMO_REPLACE_RENAME) || std::rename(r->temp, r->target) != 0) {
        lumo_replace_cancel(r);
        return -1;
    }
    r->temp[0] = '\0';
    if (injected(LUMO_REPLACE_SYNC_FOLDER)) return -1;
    return lumo_sync_parent_folder(r->target);
}

void lumo_replace_cancel(LumoReplace *r)
{
    if (r->fd >= 0) close(r->fd);
    r->fd = -1;
    if (r->temp[0] != '\0') unlink(r->temp);
    r->temp[0] = '\0';
}

int lumo_replace_file(const char *target, const void *data, size_t size)
{
    LumoReplace r;
    if (lumo_replace_open(&r, target, nullptr) != 0) return -1;
    if (lumo_replace_write(&r, data, size) != 0) return -1;
    return lumo_replace_commit(&r);
}

int lumo_sync_parent_folder(const char *path)
{
    char folder[LUMO_REPLACE_PATH_MAX];
    const char *slash = std::strrchr(path, '/');
    if (!slash) {
        std::strcpy(folder, ".");
    } else {
        const size_t n = slash == path ? 1 : size_t(slash - path);
        if (n >= sizeof folder) return -1;
        std::memcpy(folder, path, n);
        folder[n] = '\0';
    }
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int rc = fsync(fd);
    close(fd);
    return rc == 0 ? 0 : -1;
}
