// Name entry and the new-game runtime state.
#pragma once

/// The record whose item name is edited; null for the player's name. Game thread.
extern void *g_SaveMetadataSourceRecord;

/// The name window index back to 1.
void Save_ResetMetadataWindow(void);
/// The runtime state of a new game.
void Save_InitMetadataState(void);
