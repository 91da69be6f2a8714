// A program that installs the crash reporter and then crashes, hangs or
// writes output in the way its first argument names, for the crash tests.
//   crash_probe MODE [--interactive] [TEXT] [RELEASE_FILE]
#include "host/crash.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The faults are real accesses the compiler cannot see through, and the
// sanitizers are told to let them happen.
#define PROBE_FAULT __attribute__((noinline, no_sanitize("address", "undefined")))

// Outside any namespace, so their names in a report stay short.
int *volatile g_nowhere = nullptr;
volatile int g_stop = 0;
bool g_stuck_describe, g_fault_in_describe;

PROBE_FAULT int Probe_NullRead(void)
{
    return *g_nowhere;
}

PROBE_FAULT void Probe_NullWrite(void)
{
    *g_nowhere = 1;
}

// A plain word read with the builtin: std::atomic's load is a call in an
// unoptimised build, and a stack taken inside its prologue loses this frame.
int g_worker_done = 0;

// The game thread busy in the program's own code while another thread crashes.
__attribute__((noinline)) void Probe_WaitForWorker(void)
{
    while (!__atomic_load_n(&g_worker_done, __ATOMIC_SEQ_CST)) {
    }
}

PROBE_FAULT int Probe_Recurse(int depth)
{
    volatile char pad[512];
    pad[0] = char(depth);
    if (g_stop) return 0;
    return Probe_Recurse(depth + 1) + pad[0];
}

namespace
{

int Probe_DescribeHost(char *buffer, size_t size)
{
    if (g_stuck_describe)
        for (;;)
            pause();
    if (g_fault_in_describe) Probe_NullRead();
    size_t at = 0;
    buffer[0] = '\0';
    Host_CrashAppend(buffer, size, &at, "Probe section: line one\r\nline two\r\n");
    return int(at);
}

int Probe_DescribeMods(char *buffer, size_t size, int on_game_thread)
{
    size_t at = 0;
    buffer[0] = '\0';
    return Host_CrashAppend(buffer, size, &at, "Mod API 1, probe mods, game thread %d\r\n",
                            on_game_thread);
}

int Probe_DescribeSave(char *buffer, size_t size)
{
    size_t at = 0;
    buffer[0] = '\0';
    return Host_CrashAppend(buffer, size, &at, "\r\n== Probe save data ==\r\nnone\r\n");
}

void *Probe_Worker(void *)
{
    pthread_setname_np(pthread_self(), "worker");
    usleep(50000);
    Probe_NullWrite();
    return nullptr;
}

pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

void *Probe_Blocked(void *)
{
    pthread_setname_np(pthread_self(), "blocked");
    pthread_mutex_lock(&g_lock);
    pthread_mutex_unlock(&g_lock);
    return nullptr;
}

void WaitFor(const char *path)
{
    struct stat st;
    while (stat(path, &st) != 0)
        usleep(10000);
}

// 50-byte numbered lines, the same as the test expects.
void Flood(size_t bytes)
{
    char line[51];
    for (size_t i = 0; i * 50 < bytes; ++i) {
        std::snprintf(line, sizeof line, "flood line %08zu .............................\n", i);
        std::fwrite(line, 1, 50, stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    const bool interactive = argc > 2 && std::strcmp(argv[2], "--interactive") == 0;
    const char *text = argc > 3 ? argv[3] : "";
    const char *release = argc > 4 ? argv[4] : "";
    g_stuck_describe = mode == "stuck-describe";
    g_fault_in_describe = mode == "second-fault";

    CrashReport_Install(interactive ? 1 : 0, Probe_DescribeHost);
    CrashReport_SetSaveData(Probe_DescribeSave);
    CrashReport_SetMods(Probe_DescribeMods);

    if (mode == "null-read" || mode == "stuck-describe") return Probe_NullRead();
    if (mode == "recursion") return Probe_Recurse(0);
    if (mode == "abort" || mode == "second-fault") std::abort();
    if (mode == "second-thread") {
        pthread_t worker;
        pthread_create(&worker, nullptr, Probe_Worker, nullptr);
        Probe_WaitForWorker();
        return 0;
    }
    if (mode == "blocked") {
        pthread_mutex_lock(&g_lock);
        pthread_t blocked;
        pthread_create(&blocked, nullptr, Probe_Blocked, nullptr);
        usleep(50000);
        return Probe_NullRead();
    }
    if (mode == "exit") return 0;
    if (mode == "log-hold") {
        // Writes, waits for the test, then writes once more just before exit.
        std::printf("%s on standard output\n", text);
        std::fprintf(stderr, "%s on standard error\n", text);
        WaitFor(release);
        std::printf("last words of %s\n", text);
        return 0;
    }
    if (mode == "log-flood") {
        Flood(5000000);
        WaitFor(release);
        return 0;
    }
    if (mode == "log-crash") {
        std::printf("%s on standard output\n", text);
        std::fprintf(stderr, "%s on standard error\n", text);
        usleep(20000);
        return Probe_NullRead();
    }
    return 2;
}
