// The crash reporter's parts and what they share: the capture and hand-off
// (crash.cpp), the run log (crash_log.cpp), the report text (crash_report.cpp)
// and the operating system's side (crash_linux.cpp, crash_darwin.cpp).
#pragma once

#include "host/crash.h"

#include <pthread.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>

enum {
    CRASH_PATH_MAX = 1024,
    CRASH_FILE_PATH_MAX = 1120,
    CRASH_SYSTEM_MAX = 4096,
    CRASH_RING_BYTES = 262144,
    CRASH_LOG_CAP = 4194304,
    CRASH_TEXT_BYTES = 1048576,
    CRASH_SECTION_BYTES = 65536,
    CRASH_THREADS = 64,
    CRASH_FRAMES = 48,
    CRASH_REGISTERS = 40,
};

/// The process-wide reporter state.
struct CrashState {
    char folder[CRASH_PATH_MAX];     // the logs folder, empty when there is none
    char executable[CRASH_PATH_MAX]; // resolved path of the running program
    // Run log: descriptor (-1 closed), bytes in the file, and the identity of
    // the file this process created, so only that file is ever deleted.
    std::atomic<int> log_fd{-1};
    uint32_t log_size;
    dev_t log_dev;
    ino_t log_ino;
    char log_path[CRASH_FILE_PATH_MAX];
    std::atomic<int> forward[2]{-1, -1}; // read ends of the forwarder pipes
    std::atomic<int> saved[2]{-1, -1};   // stdout and stderr before the redirection
    std::atomic<int> busy{0};            // forwarders in the middle of a chunk
    pthread_mutex_t log_mutex = PTHREAD_MUTEX_INITIALIZER;
    char ring[CRASH_RING_BYTES]; // the newest output, under log_mutex
    uint32_t ring_pos;
    bool ring_wrapped;
    int interactive;
    uint64_t game_thread;
    struct timespec start; // monotonic
    time_t start_wall;
    char system[CRASH_SYSTEM_MAX];
    CrashDescribeFn host, save_data;
    CrashModsDescribeFn mods;
    std::atomic<int> crashed{0};
};
extern CrashState crash;

/// Registers of a stopped thread in the machine's own names, report order.
struct CrashMachine {
    uint64_t pc, sp, fp, lr; // lr 0 where the machine has no link register
    int access;              // CrashAccess, from the fault's own record
    int count;
    struct {
        const char *name;
        uint64_t value;
    } regs[CRASH_REGISTERS];
};
enum CrashAccess { CRASH_ACCESS_AT, CRASH_ACCESS_READ, CRASH_ACCESS_WRITE, CRASH_ACCESS_EXEC };

/// One thread of the report: record 0 is the crashing thread.
struct CrashThread {
    uint64_t id;
    char name[64];
    int crashed;
    int frames;
    uint64_t pcs[CRASH_FRAMES];
};

/// A loaded image containing an address.
struct CrashImage {
    uint64_t base;    // offsets in the report are taken from here
    const char *path; // as the loader names it; may be empty
    bool executable;  // the program itself
};

// --- Run log (crash_log.cpp) -------------------------------------------------
int Crash_OpenLog(void);
void Crash_Redirect(int stream);
void Crash_Keep(const void *data, size_t length);
void Crash_Drain(int milliseconds);
/// 1 when `path` still names the file (device and inode) that `fd` is open on.
bool Crash_SameFile(int fd, const char *path);
/// Writes the whole buffer, retrying interrupted and partial writes.
bool Crash_WriteAll(int fd, const void *data, size_t length);

// --- Report text (crash_report.cpp) ------------------------------------------
void Crash_DescribeSystem(void);
size_t Crash_SystemAppend(size_t position, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void Crash_Append(const char *format, ...) __attribute__((format(printf, 1, 2)));
/// Appends a describe callback's text without its carriage returns.
void Crash_AppendSection(const char *text);
int Crash_AppendAddress(uint64_t address);
void Crash_AppendBytes(const char *title, uint64_t address, size_t length);
int Crash_Walk(uint64_t pc, uint64_t fp, uint64_t lr, uint64_t *out);
/// Builds the whole report for what the handler recorded.
void Crash_BuildText(int signal, const siginfo_t *info, const void *context, uint64_t thread);
const char *Crash_Text(void);
size_t Crash_TextLength(void);
void Crash_ClearText(void);

// --- The operating system's side (crash_linux.cpp / crash_darwin.cpp) ---------
/// The calling thread's id; async-signal-safe.
uint64_t CrashOs_ThreadId(void);
/// Reads the registers out of a signal context; async-signal-safe.
void CrashOs_ReadContext(const void *context, CrashMachine *out);
/// The resolved path of the running program; false when unknown.
bool CrashOs_ExecutablePath(char *out, size_t size);
/// Maps the program's symbol table for the location text; at install.
void CrashOs_LoadSymbols(const char *executable);
/// Symbols with names in the program's table; 0 for a stripped build.
unsigned long CrashOs_SymbolCount(void);
/// The nearest symbol of the program at or below `address`; null when none.
const char *CrashOs_Symbol(uint64_t address, uint64_t *symbol_address);
/// The build id as text ("none" without one).
void CrashOs_BuildId(char *out, size_t size);
/// The system lines of the description (operating system, model, CPU).
size_t CrashOs_DescribeSystem(size_t position);
/// Total and free memory of the computer, bytes.
void CrashOs_ComputerMemory(double *total, double *free);
/// Resident, peak resident and footprint of this process, bytes.
void CrashOs_GameMemory(double *resident, double *peak, double *footprint);
/// The folder under which the per-user logs folder goes; false when none.
bool CrashOs_UserLogsBase(char *out, size_t size);
/// Reads memory that may not be mapped without faulting.
bool CrashOs_SafeRead(uint64_t address, void *out, size_t length);
/// The protection of the mapped region holding `address` ("rwx" letters or
/// '-'); false when nothing is mapped there.
bool CrashOs_Region(uint64_t address, char protection[4]);
bool CrashOs_FindImage(uint64_t address, CrashImage *out);
/// Lists the loaded images outside the system's folders; the count skipped.
unsigned CrashOs_AppendLibraries(void);
/// The return address a stopped function has not yet saved in a frame
/// record: the link register, or on machines without one the word on top
/// of the stack when it follows a call instruction; 0 when there is none.
uint64_t CrashOs_LinkRegister(const CrashMachine &m);
/// Prepares the other threads' suspension; at install.
void CrashOs_InstallSuspend(void);
/// The process's threads; their count (at most `max`).
int CrashOs_ListThreads(uint64_t *ids, int max);
void CrashOs_ThreadName(uint64_t id, char *out, size_t size);
/// Stops a thread and reads its registers; false when it did not answer.
bool CrashOs_Suspend(uint64_t id, CrashMachine *out);
void CrashOs_Resume(uint64_t id);
/// Shows the interactive crash dialog; opens the folder on the button.
void CrashOs_Tell(const char *text, const char *report_path, const char *folder);

/// Names the calling thread as thread listings show it.
inline void Crash_NameThread(const char *name)
{
#ifdef __APPLE__
    pthread_setname_np(name);
#else
    pthread_setname_np(pthread_self(), name);
#endif
}

/// Keeps the address bits that name memory (pointer authentication cleared).
inline uint64_t Crash_Strip(uint64_t address)
{
    return address & 0x00007FFFFFFFFFFFull;
}
