// Opening only regular files: a FIFO would block the open or the first read
// until a writer appears, and a device such as /dev/zero never ends.
#include "host/disc/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace
{

FILE *refuse(DiscOpenFailure *failure, DiscOpenFailure why)
{
    if (failure) *failure = why;
    return nullptr;
}

DiscOpenFailure from_errno(int error)
{
    return error == ENAMETOOLONG ? DISC_OPEN_TOO_LONG : DISC_OPEN_FAILED;
}

} // namespace

FILE *Disc_OpenRegular(const char *path, DiscOpenFailure *failure)
{
    if (!path) return refuse(failure, DISC_OPEN_FAILED);
    if (std::strlen(path) >= PATH_MAX) return refuse(failure, DISC_OPEN_TOO_LONG);
    // Look before opening, so a device is never opened at all; then check the
    // opened file itself, in case the name changed in between. O_NONBLOCK keeps
    // the open of a FIFO from waiting for a writer.
    struct stat st;
    if (stat(path, &st) != 0) return refuse(failure, from_errno(errno));
    if (!S_ISREG(st.st_mode)) return refuse(failure, DISC_OPEN_NOT_REGULAR);
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refuse(failure, from_errno(errno));
    struct stat opened;
    const bool regular = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    const int flags = regular ? fcntl(fd, F_GETFL) : -1;
    if (!regular || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return refuse(failure, regular ? DISC_OPEN_FAILED : DISC_OPEN_NOT_REGULAR);
    }
    FILE *file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return refuse(failure, DISC_OPEN_FAILED);
    }
    if (failure) *failure = DISC_OPEN_OK;
    return file;
}
