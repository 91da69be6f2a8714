// Memory-card folders in the config home and the one-time import of old saves.
#pragma once

/// Lumo's path callback: maps "bu00:NAME" / "bu10:NAME" into memory-cards/buXY of
/// the config home. -1 when `name` is no card name or the preferences path has
/// no folder; otherwise 0 with the host path (empty when it cannot be built).
int Host_CardPath(char *out, const char *name, int size);
/// Maps the cards and imports old saves once; the tail of Host_InitOptions(1).
void Host_PrepareCards(void);
