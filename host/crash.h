// The crash reporter: signal handlers, the reporter thread and the report's
// sections written by the describe callbacks.
#pragma once

#include <cstddef>

/// A report section: clears `buffer` and writes text into it; its length.
typedef int (*CrashDescribeFn)(char *buffer, size_t size);
/// The mods' section; the flag says whether the game thread crashed.
typedef int (*CrashModsDescribeFn)(char *buffer, size_t size, int crashed_on_game_thread);

/// Installs the reporter with the host's describe callback (called as
/// describe(buffer, 65536) on the reporter thread). Game thread, once,
/// before the preferences are read; the calling thread is the game thread.
void CrashReport_Install(int interactive, CrashDescribeFn describe);
/// The save-data section's callback.
void CrashReport_SetSaveData(CrashDescribeFn describe);
/// The mods' section's callback.
void CrashReport_SetMods(CrashModsDescribeFn describe);
/// What a normal exit does (also registered with atexit at install): drains
/// the output forwarders, deletes the run log and the unused crash file.
/// For a process that ends with _Exit; calling it twice is harmless.
void CrashReport_Finish(void);
/// The files a normal exit deletes (the run log, the unused crash file),
/// deleted from a signal handler that is about to end the process: only
/// async-signal-safe calls, no output drained. Nothing after a crash.
void CrashReport_FinishInSignal(void);

/// The append routine of the describe callbacks: formats at buffer +
/// *position when *position < capacity and advances *position by what was
/// written, never to capacity or beyond (a cut line leaves it at capacity -
/// 1); the buffer stays NUL-terminated. Returns the formatted length.
int Host_CrashAppend(char *buffer, size_t capacity, size_t *position, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
