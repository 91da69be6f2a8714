// The crash reporter: the signal handler writes a short emergency report into
// a crash file made at start-up and wakes the reporter thread, which writes
// the full report over it; a normal exit removes the unused file.
#include "host/crash_internal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

CrashState crash;

namespace
{

// What the handler saw and how it talks to the reporter thread.
struct Handoff {
    int wake[2] = {-1, -1};
    int reply[2] = {-1, -1};
    int fd = -1; // the crash file made at install
    dev_t dev;
    ino_t ino;
    char path[CRASH_FILE_PATH_MAX];
    char temporary[CRASH_FILE_PATH_MAX + 8];
    const siginfo_t *info;
    const void *context;
    uint64_t thread;
    int signal;
    std::atomic<int> info_ready{0};
    std::atomic<int> state{0};      // 1 report written, 2 done
    std::atomic<int> stop_asked{0}; // SIGTERM or SIGINT came after the crash
};
Handoff handoff;

alignas(16) char s_alt_stack[262144];
const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};
bool s_finished;

bool TryFolder(const char *base)
{
    const int n = std::snprintf(crash.folder, sizeof crash.folder, "%s/logs", base);
    if (n < 0 || n >= int(sizeof crash.folder)) {
        crash.folder[0] = '\0';
        return false;
    }
    if (mkdir(crash.folder, 0755) != 0 && errno != EEXIST) return false;
    char probe[CRASH_FILE_PATH_MAX];
    std::snprintf(probe, sizeof probe, "%s/.write-test", crash.folder);
    // Whatever an earlier run left at the name goes first: opening a FIFO
    // there would hold the start, and a link would be followed.
    unlink(probe);
    const int fd = open(probe, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
    unlink(probe);
    return true;
}

// Creates every folder along an absolute path; existing ones are fine.
bool MakeFolders(char *path)
{
    for (char *p = path + 1;; ++p) {
        if (*p != '/' && *p != '\0') continue;
        const char kept = *p;
        *p = '\0';
        const bool made = mkdir(path, 0755) == 0 || errno == EEXIST;
        *p = kept;
        if (!made) return false;
        if (kept == '\0') return true;
    }
}

bool FindFolder(void)
{
    char base[CRASH_PATH_MAX];
    std::snprintf(base, sizeof base, "%s", crash.executable);
    char *slash = std::strrchr(base, '/');
    bool bundled = false;
#ifdef __APPLE__
    bundled = std::strstr(crash.executable, ".app/") != nullptr;
#endif
    if (slash && !bundled) {
        *slash = '\0';
        if (TryFolder(base[0] ? base : "/")) return true;
    }
    if (CrashOs_UserLogsBase(base, sizeof base) && MakeFolders(base) && TryFolder(base))
        return true;
    crash.folder[0] = '\0';
    return false;
}

// One emergency line: the label, "0x", 16 lowercase hexadecimal digits.
void EmergencyField(const char *label, uint64_t value)
{
    char line[48];
    size_t n = std::strlen(label);
    std::memcpy(line, label, n);
    line[n++] = '0';
    line[n++] = 'x';
    for (int shift = 60; shift >= 0; shift -= 4)
        line[n++] = "0123456789abcdef"[(value >> shift) & 15];
    line[n++] = '\n';
    Crash_WriteAll(handoff.fd, line, n);
}

// SIGTERM or SIGINT after a crash: nobody needs to answer the dialog. Once
// the report is in place the process ends with the crash's status (which
// closes the dialog); before that the crashed thread ends it as soon as the
// report is written.
void StopAfterCrash(int)
{
    handoff.stop_asked.store(1);
    if (handoff.state.load() >= 1) _exit(128 + handoff.signal);
    const char stop = 'T';
    if (handoff.reply[1] >= 0) Crash_WriteAll(handoff.reply[1], &stop, 1);
}

void Signal(int signal, siginfo_t *info, void *context)
{
    // A second fault (another thread, or the reporter) ends the process at once.
    if (crash.crashed.exchange(1) != 0) _exit(128 + signal);
    // The windowing library's own handlers would only queue a quit nobody reads.
    struct sigaction stop = {};
    stop.sa_handler = StopAfterCrash;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    handoff.signal = signal;
    handoff.info = info;
    handoff.context = context;
    handoff.thread = CrashOs_ThreadId();
    if (handoff.fd >= 0) {
        static const char kHead[] = "Vantor Qel emergency crash report\nFull reporting may be "
                                    "blocked by a lock held at the crash.\n";
        Crash_WriteAll(handoff.fd, kHead, sizeof kHead - 1);
        CrashMachine m;
        CrashOs_ReadContext(context, &m);
        EmergencyField("Signal: ", uint64_t(signal));
        EmergencyField("Thread: ", handoff.thread);
        EmergencyField("PC: ", m.pc);
        EmergencyField("SP: ", m.sp);
        EmergencyField("Fault address: ", uint64_t(uintptr_t(info ? info->si_addr : nullptr)));
    }
    handoff.info_ready.store(1);
    const char wake = 'C';
    if (handoff.wake[1] >= 0 && write(handoff.wake[1], &wake, 1) == 1) {
        int timeout = 10000;
        for (;;) {
            struct pollfd p = {handoff.reply[0], POLLIN, 0};
            const int ready = poll(&p, 1, timeout);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char answer;
            const ssize_t got = read(handoff.reply[0], &answer, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got == 1 && answer == 'T') continue; // asked to stop: wait for the report
            if (got != 1 || answer != 'W' || handoff.stop_asked.load()) break;
            timeout = -1; // the report is in place: wait for the dialog
        }
    }
    _exit(128 + signal);
}

void Reply(char byte)
{
    Crash_WriteAll(handoff.reply[1], &byte, 1);
}

// The run log at the end of the report; its file when this process's log
// can still be read, else the newest output kept in memory.
void AppendLog(int out)
{
    static char s_buffer[65536];
    const int log = crash.log_fd.load();
    int in = crash.log_path[0] ? open(crash.log_path, O_RDONLY | O_CLOEXEC) : -1;
    if (in >= 0 && (log < 0 || !Crash_SameFile(log, crash.log_path))) {
        close(in);
        in = -1;
    }
    if (in >= 0) {
        static const char kTitle[] = "\n== Log of this run ==\n";
        Crash_WriteAll(out, kTitle, sizeof kTitle - 1);
        ssize_t n;
        while ((n = read(in, s_buffer, sizeof s_buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) Crash_WriteAll(out, s_buffer, size_t(n));
        close(in);
    }
    bool locked = false;
    for (int attempt = 0; attempt < 50 && !locked; ++attempt) {
        locked = pthread_mutex_trylock(&crash.log_mutex) == 0;
        if (!locked) usleep(2000);
    }
    if (in < 0 && (crash.ring_wrapped || crash.ring_pos > 0)) {
        static const char kTitle[] = "\n== End of the log ==\n";
        Crash_WriteAll(out, kTitle, sizeof kTitle - 1);
        if (crash.ring_wrapped)
            Crash_WriteAll(out, crash.ring + crash.ring_pos, CRASH_RING_BYTES - crash.ring_pos);
        Crash_WriteAll(out, crash.ring, crash.ring_pos);
    }
    if (log >= 0) {
        if (Crash_SameFile(log, crash.log_path)) unlink(crash.log_path);
        crash.log_fd.store(-1);
        close(log);
    }
    if (locked) pthread_mutex_unlock(&crash.log_mutex);
}

// Writes the report through its temporary sibling; true once it replaced
// the crash file.
bool WriteReport(void)
{
    // A leftover at the temporary name is removed, never opened through.
    unlink(handoff.temporary);
    const int out = open(handoff.temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) return false;
    const bool whole = Crash_WriteAll(out, Crash_Text(), Crash_TextLength());
    AppendLog(out);
    struct stat st;
    const bool written = whole && fstat(out, &st) == 0 && size_t(st.st_size) >= Crash_TextLength();
    const bool placed = written && fsync(out) == 0;
    if (close(out) != 0 || !placed || rename(handoff.temporary, handoff.path) != 0) {
        unlink(handoff.temporary);
        return false;
    }
    return true;
}

void Tell(void)
{
    struct stat st;
    const double size = stat(handoff.path, &st) == 0 ? double(st.st_size) : 0.0;
    char size_text[32];
    if (size < 1048576.0)
        std::snprintf(size_text, sizeof size_text, "%.0f KB", size / 1024.0 + 0.5);
    else
        std::snprintf(size_text, sizeof size_text, "%.1f MB", size / 1048576.0);
    const char *slash = std::strrchr(handoff.path, '/');
    static char s_text[4096];
    std::snprintf(s_text, sizeof s_text,
                  "Sorry, Vantor Qel has crashed.\n\nA crash report was saved. Please send this "
                  "file to us on Discord:\n\n    %s  (%s)\n\nIt is in this folder:\n%s\n\nThank "
                  "you for helping us with the game!",
                  slash ? slash + 1 : handoff.path, size_text, crash.folder);
    CrashOs_Tell(s_text, handoff.path, crash.folder);
}

void *Reporter(void *)
{
    Crash_NameThread("crash reporter");
    char byte;
    while (read(handoff.wake[0], &byte, 1) < 0 && errno == EINTR) {
    }
    if (handoff.info_ready.load()) {
        Crash_Drain(300);
        Crash_BuildText(handoff.signal, handoff.info, handoff.context, handoff.thread);
        if (WriteReport()) {
            handoff.state.store(1);
            Reply('W');
            char line[CRASH_FILE_PATH_MAX + 32];
            const int n = std::snprintf(line, sizeof line, "Crash report: %s\n", handoff.path);
            const int saved = crash.saved[1].load();
            Crash_WriteAll(saved >= 0 ? saved : 2, line, size_t(n));
            if (crash.interactive) Tell();
        }
    }
    handoff.state.store(2);
    Reply('D');
    return nullptr;
}

bool MakePipe(int ends[2])
{
    if (pipe(ends) != 0) {
        ends[0] = ends[1] = -1;
        return false;
    }
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    return true;
}

void ClosePipe(int ends[2])
{
    for (int i = 0; i < 2; ++i) {
        if (ends[i] >= 0) close(ends[i]);
        ends[i] = -1;
    }
}

// The crash file, its temporary sibling and the reporter thread.
void PrepareReport(void)
{
    struct tm local;
    localtime_r(&crash.start_wall, &local);
    std::snprintf(handoff.path, sizeof handoff.path,
                  "%s/crash-%04d-%02d-%02d_%02d-%02d-%02d-%ld.txt", crash.folder,
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, long(getpid()));
    std::snprintf(handoff.temporary, sizeof handoff.temporary, "%s.tmp", handoff.path);
    handoff.fd = open(handoff.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    struct stat st;
    if (handoff.fd >= 0 && fstat(handoff.fd, &st) == 0) {
        handoff.dev = st.st_dev;
        handoff.ino = st.st_ino;
    }
    if (!MakePipe(handoff.wake) || !MakePipe(handoff.reply)) {
        ClosePipe(handoff.wake);
        ClosePipe(handoff.reply);
        return;
    }
    fcntl(handoff.wake[1], F_SETFL, O_NONBLOCK);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (pthread_create(&thread, &attr, Reporter, nullptr) != 0) ClosePipe(handoff.wake);
    pthread_attr_destroy(&attr);
}

void Finish(void)
{
    CrashReport_Finish();
}

// The crash file made at install, while its name is still that file (a
// later instance may own the name now). Async-signal-safe.
void UnlinkUnusedReport(void)
{
    struct stat st;
    if (stat(handoff.path, &st) == 0 && st.st_dev == handoff.dev && st.st_ino == handoff.ino)
        unlink(handoff.path);
}

} // namespace

void CrashReport_Install(int interactive, CrashDescribeFn describe)
{
    crash.interactive = interactive;
    crash.host = describe;
    crash.game_thread = CrashOs_ThreadId();
    clock_gettime(CLOCK_MONOTONIC, &crash.start);
    crash.start_wall = time(nullptr);

    if (!CrashOs_ExecutablePath(crash.executable, sizeof crash.executable))
        crash.executable[0] = '\0';
    CrashOs_LoadSymbols(crash.executable);
    Crash_DescribeSystem();
    CrashOs_InstallSuspend();

    if (FindFolder()) {
        if (interactive && Crash_OpenLog()) {
            Crash_Redirect(0);
            Crash_Redirect(1);
        }
        PrepareReport();
        std::atexit(Finish);
    }

    stack_t alt = {};
    alt.ss_sp = s_alt_stack;
    alt.ss_size = sizeof s_alt_stack;
    sigaltstack(&alt, nullptr);
    struct sigaction action = {};
    action.sa_sigaction = Signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

void CrashReport_SetSaveData(CrashDescribeFn describe)
{
    crash.save_data = describe;
}

void CrashReport_SetMods(CrashModsDescribeFn describe)
{
    crash.mods = describe;
}

void CrashReport_Finish(void)
{
    if (s_finished) return;
    s_finished = true;
    std::fflush(stdout);
    std::fflush(stderr);
    Crash_Drain(500);
    pthread_mutex_lock(&crash.log_mutex);
    const int log = crash.log_fd.load();
    if (log >= 0 && crash.crashed.load() == 0) {
        crash.log_fd.store(-1);
        // Only the file this process made: a later instance may own the name now.
        if (Crash_SameFile(log, crash.log_path)) unlink(crash.log_path);
        close(log);
    }
    pthread_mutex_unlock(&crash.log_mutex);
    if (crash.crashed.load() != 0 || handoff.fd < 0) return;
    UnlinkUnusedReport();
    close(handoff.fd);
    handoff.fd = -1;
}

void CrashReport_FinishInSignal(void)
{
    if (s_finished || crash.crashed.load() != 0) return;
    const int log = crash.log_fd.load();
    if (log >= 0 && Crash_SameFile(log, crash.log_path)) unlink(crash.log_path);
    if (handoff.fd >= 0) UnlinkUnusedReport();
}
