// STAND-IN for the script threads: no script node pool or entity list exists
// yet, so each call has nothing to reset or run.
#include "game/runtime/script_threads.h"

void Script_InitNodePool(void) {}
void Script_InitNodeFreeList(void) {}
void Script_ClearSfxTable(void) {}
void Script_DrawSyncAndFlush(void) {}
void Scene_UpdateEntityList(void) {}
