// The run log: in interactive runs standard output and standard error pass
// through two pipes whose forwarder threads copy every chunk to the terminal
// and into "vantor-qel-log.txt", capped at 4 MiB, with the newest 256 KiB
// also kept in memory for a restart at the cap and for a crash report.
#include "host/crash_internal.h"
#include "host/host_version.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

// Carries output from the redirected streams to its two destinations and lets a caller wait until
// the pipes run dry. Crash_Redirect swaps a stream for a pipe and starts Forward, which hands each
// chunk to the saved descriptor and then to Crash_Keep. The log file is written only in
// Crash_Keep, under log_mutex, so both streams share one size count and one ring. Text kept before
// Crash_OpenLog succeeds reaches the ring alone.
const char kRestart[] = "[log reached 4 MB and started over; the 256 KB before that follow]\n";
static_assert(sizeof kRestart - 1 == 67, "the restart line is 67 bytes");

// Crash_Keep calls this with log_mutex held. ring_pos is the next byte to overwrite and stays
// below CRASH_RING_BYTES between calls; once ring_wrapped is set it also marks the oldest byte. A
// chunk that crosses the end is split: with 100 bytes of room, 150 bytes go in as 100 at the end
// and 50 at the start.
void KeepInRing(const char *data, size_t n)
{
    while (n > 0) {
        const size_t room = CRASH_RING_BYTES - crash.ring_pos;
        const size_t part = n < room ? n : room;
        std::memcpy(crash.ring + crash.ring_pos, data, part);
        crash.ring_pos += uint32_t(part);
        data += part;
        n -= part;
        if (crash.ring_pos == CRASH_RING_BYTES) {
            crash.ring_pos = 0;
            crash.ring_wrapped = true;
        }
    }
}

void *Forward(void *argument)
{
    const int stream = int(intptr_t(argument));
    Crash_NameThread("log copy");
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(crash.forward[stream].load(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // busy covers a chunk that has left the pipe but is not yet copied; Crash_Drain could not
        // see it by asking the pipe alone.
        crash.busy.fetch_add(1);
        Crash_WriteAll(crash.saved[stream].load(), chunk, size_t(n));
        Crash_Keep(chunk, size_t(n));
        crash.busy.fetch_sub(1);
    }
    return nullptr;
}

bool Waiting(int fd)
{
    int pending = 0;
    return fd >= 0 && ioctl(fd, FIONREAD, &pending) == 0 && pending > 0;
}

} // namespace

// A write may take only part of the data, so this goes on from where it stopped. A return of 0
// counts as failure, which keeps the loop from spinning.
bool Crash_WriteAll(int fd, const void *data, size_t length)
{
    const char *p = static_cast<const char *>(data);
    while (length > 0) {
        const ssize_t n = write(fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

// Compares device and inode, not names, so a path that now leads to a newly made file gives false
// even though the name is the same.
bool Crash_SameFile(int fd, const char *path)
{
    struct stat open_file, named;
    return fstat(fd, &open_file) == 0 && stat(path, &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

int Crash_OpenLog(void)
{
    const int n =
        std::snprintf(crash.log_path, sizeof crash.log_path, "%s/vantor-qel-log.txt", crash.folder);
    if (n < 0 || n >= int(sizeof crash.log_path)) {
        crash.log_path[0] = '\0';
        return 0;
    }
    // A file of its own, not the one an earlier instance may still be
    // writing: each instance deletes only the file it made.
    unlink(crash.log_path);
    const int fd = open(crash.log_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        crash.log_path[0] = '\0';
        return 0;
    }
    // The size is reset before log_fd is published, because Crash_Keep starts writing as soon as
    // it sees a valid descriptor. The heading lines below go through Crash_Keep so that they count
    // towards the cap.
    crash.log_size = 0;
    crash.log_fd.store(fd);
    struct tm local;
    localtime_r(&crash.start_wall, &local);
    char first[96];
    const int length = std::snprintf(first, sizeof first,
                                     "Vantor Qel %s log, started %04d-%02d-%02d %02d:%02d:%02d\n",
                                     HOST_VERSION_TEXT, local.tm_year + 1900, local.tm_mon + 1,
                                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    Crash_Keep(first, size_t(length));
    Crash_Keep(crash.system, std::strlen(crash.system));
    Crash_Keep("\n", 1);
    return 1;
}

void Crash_Redirect(int stream)
{
    FILE *file = stream == 0 ? stdout : stderr;
    const int target = stream == 0 ? STDOUT_FILENO : STDERR_FILENO;
    std::fflush(file);
    // The minimum of 3 keeps the copy out of the standard descriptor numbers.
    const int saved = fcntl(target, F_DUPFD_CLOEXEC, 3);
    if (saved < 0) return;
    int ends[2];
    if (pipe(ends) != 0) {
        close(saved);
        return;
    }
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    // Both descriptors are stored before the thread starts, since Forward loads them from here.
    crash.saved[stream].store(saved);
    crash.forward[stream].store(ends[0]);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started =
        pthread_create(&thread, &attr, Forward, reinterpret_cast<void *>(intptr_t(stream))) == 0;
    pthread_attr_destroy(&attr);
    if (!started) {
        close(ends[0]);
        close(ends[1]);
        close(saved);
        crash.forward[stream].store(-1);
        crash.saved[stream].store(-1);
        return;
    }
    // The stream is switched only once a reader exists; on the failure paths above it still points
    // at its old destination. Closing the spare write end leaves the target descriptor as this
    // process's own way into the pipe.
    dup2(ends[1], target);
    close(ends[1]);
    std::setvbuf(file, nullptr, _IONBF, 0);
}

void Crash_Keep(const void *data, size_t n)
{
    const char *bytes = static_cast<const char *>(data);
    pthread_mutex_lock(&crash.log_mutex);
    const int fd = crash.log_fd.load();
    if (fd >= 0 && uint64_t(crash.log_size) + n > CRASH_LOG_CAP) {
        if (ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0) {
            // The ring does not hold the new chunk yet, so the restarted file gets the older text
            // first and the chunk after it. A full ring is written from ring_pos to the end and
            // then from the start, giving 67 + 262144 = 262211 bytes.
            size_t written = sizeof kRestart - 1;
            Crash_WriteAll(fd, kRestart, written);
            if (crash.ring_wrapped) {
                const size_t tail = CRASH_RING_BYTES - crash.ring_pos;
                Crash_WriteAll(fd, crash.ring + crash.ring_pos, tail);
                written += tail;
            }
            Crash_WriteAll(fd, crash.ring, crash.ring_pos);
            crash.log_size = uint32_t(written + crash.ring_pos);
        }
    }
    if (fd >= 0 && Crash_WriteAll(fd, bytes, n)) crash.log_size += uint32_t(n);
    KeepInRing(bytes, n);
    pthread_mutex_unlock(&crash.log_mutex);
}

// Waits until both pipes are empty and no chunk is in hand, or until the time is up. With 20 it
// sleeps 5 ms, checks after 5, 10 and 15 ms, and gives up at 20.
void Crash_Drain(int milliseconds)
{
    const int out = crash.forward[0].load(), err = crash.forward[1].load();
    if (out < 0 && err < 0) return;
    usleep(5000);
    for (int waited = 5; waited < milliseconds; waited += 5) {
        if (!Waiting(out) && !Waiting(err) && crash.busy.load() == 0) return;
        usleep(5000);
    }
}
