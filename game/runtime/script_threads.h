// Script threads, script blocks and actor events: the pool of script nodes
// that run the actors' field scripts and the scene's entity list.
#pragma once

/// Empties the script-node pool (start-up and soft reset).
void Script_InitNodePool(void);
/// Rebuilds the free list of script nodes (scene start).
void Script_InitNodeFreeList(void);
/// Clears the table of sound effects started by scripts.
void Script_ClearSfxTable(void);
/// Waits for drawing and starts the scene's first script threads.
void Script_DrawSyncAndFlush(void);
/// Runs the scene's entity list for one frame.
void Scene_UpdateEntityList(void);
