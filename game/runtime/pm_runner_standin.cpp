// STAND-IN for the effect-module runner: no effect module is loaded yet, so
// a scene exit has nothing to unload.
#include "game/runtime/pm_runner.h"

void Asset_UnloadTableEntries(void) {}
