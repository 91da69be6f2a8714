// STAND-IN for name entry and the new-game runtime state: the name window
// index is already 1 from start-up and the new-game state is built by a
// later module, so the calls are only recorded.
#include "game/gameplay/name_entry.h"

#include "game/runtime/standin_calls.h"

void *g_SaveMetadataSourceRecord;

void Save_ResetMetadataWindow(void)
{
    Standin_Record("Save_ResetMetadataWindow()");
}

void Save_InitMetadataState(void)
{
    Standin_Record("Save_InitMetadataState()");
}
