// The crash reporter: signal handlers, the reporter thread and the report's
// sections written by the describe callbacks.
#pragma once

#include <cstddef>

/// A report section: clears `buffer` and writes text into it; its length.
typedef int (*CrashDescribeFn)(char *buffer, size_t size);
/// The mods' section; the flag says whether the game thread crashed.
typedef int (*CrashModsDescribeFn)(char *buffer, size_t size, int crashed_on_game_thread);

/// Installs the reporter with the host's describe callback. Game thread,
/// once, before the preferences are read.
void CrashReport_Install(int interactive, CrashDescribeFn describe);
/// The save-data section's callback.
void CrashReport_SetSaveData(CrashDescribeFn describe);
/// The mods' section's callback.
void CrashReport_SetMods(CrashModsDescribeFn describe);
