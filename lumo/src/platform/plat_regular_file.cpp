/*
 * Opens a path only if it names a regular file, and says why when it refuses. Each refusal ends in
 * one helper that stores a reason and sets errno, which callers can turn into text or a test for a
 * missing file. The stream version builds on the descriptor version. One remembered path can be
 * made to fail on purpose; that setting is shared by all calls.
 */
#include "platform/lumo_regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

static char s_fail_path[PATH_MAX];

static int Refuse(LumoRegularFailure *why, LumoRegularFailure reason, int error)
{
    if (why) *why = reason;
    errno = error;
    return -1;
}

static int CloseRefusing(int fd, LumoRegularFailure *why, LumoRegularFailure reason, int error)
{
    // close may change errno, so the error comes in by value and is set again afterwards.
    close(fd);
    return Refuse(why, reason, error);
}

static int FromErrno(LumoRegularFailure *why)
{
    const int error = errno;
    return Refuse(why, error == ENAMETOOLONG ? LUMO_REGULAR_TOO_LONG : LUMO_REGULAR_FAILED, error);
}

int lumo_open_regular(const char *path, int flags, int64_t *size, LumoRegularFailure *why)
{
    if (!path) return Refuse(why, LUMO_REGULAR_FAILED, EINVAL);
    if (std::strlen(path) >= PATH_MAX) return Refuse(why, LUMO_REGULAR_TOO_LONG, ENAMETOOLONG);
    if (s_fail_path[0] != '\0' && std::strcmp(path, s_fail_path) == 0)
        return Refuse(why, LUMO_REGULAR_FAILED, EACCES);
    // Look first, so a device is never opened at all; then check the opened
    // file itself, in case the name changed in between. O_NONBLOCK keeps the
    // open of a FIFO from waiting for a writer; it is cleared once the file
    // is known to be regular.
    struct stat st;
    // With O_NOFOLLOW the link itself is looked at, so it is refused as not regular.
    const int looked = (flags & O_NOFOLLOW) ? lstat(path, &st) : stat(path, &st);
    // Only a missing file with O_CREAT goes on to the open, with st not yet filled in.
    const bool create = looked != 0 && errno == ENOENT && (flags & O_CREAT);
    if (looked != 0 && !create) return FromErrno(why);
    if (!create && !S_ISREG(st.st_mode)) return Refuse(why, LUMO_REGULAR_NOT_REGULAR, EINVAL);
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return FromErrno(why);
    if (fstat(fd, &st) != 0) return CloseRefusing(fd, why, LUMO_REGULAR_FAILED, errno);
    if (!S_ISREG(st.st_mode)) return CloseRefusing(fd, why, LUMO_REGULAR_NOT_REGULAR, EINVAL);
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return CloseRefusing(fd, why, LUMO_REGULAR_FAILED, errno);
    if (size) *size = int64_t(st.st_size);
    if (why) *why = LUMO_REGULAR_OK;
    return fd;
}

FILE *lumo_fopen_regular(const char *path, LumoRegularFailure *why)
{
    const int fd = lumo_open_regular(path, O_RDONLY, nullptr, why);
    if (fd < 0) return nullptr;
    FILE *file = fdopen(fd, "rb");
    // Without a stream nothing else would close the descriptor; on success fclose does it.
    if (!file) CloseRefusing(fd, why, LUMO_REGULAR_FAILED, errno);
    return file;
}

const char *lumo_regular_reason(LumoRegularFailure why, int error)
{
    if (why == LUMO_REGULAR_NOT_REGULAR) return "not a regular file";
    if (why == LUMO_REGULAR_TOO_LONG) return "path too long";
    return std::strerror(error);
}

int lumo_regular_missing(LumoRegularFailure why, int error)
{
    return why == LUMO_REGULAR_FAILED && error == ENOENT ? 1 : 0;
}

void lumo_regular_fail_path(const char *path)
{
    // Cleared first, so null or a path that does not fit leaves the hook off.
    s_fail_path[0] = '\0';
    if (path && std::strlen(path) < sizeof s_fail_path) std::strcpy(s_fail_path, path);
}
