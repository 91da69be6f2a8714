// STAND-IN for the effect-module runner: no effect module is loaded or run
// yet, so a scene exit has nothing to unload, a frame no slot to run, a
// collected actor no instance to stop, and an installed room module is not
// kept.
#include "game/runtime/pm_runner.h"

void Asset_UnloadTableEntries(void) {}
void Pm_RunBatch(void) {}
void Pm_RunPrimary(void) {}
void Scene_FreeEntityTable(FieldActor *) {}
void Pm_InstallModule(int, const void *) {}
