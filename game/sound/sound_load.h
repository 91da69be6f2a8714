// STAND-IN until the game's sound data loader lands: the archive load the
// runtime's boot makes, under its final name.
#pragma once

/// Loads archive entry `entry` of asset type `type` into `buffer` in chunks of
/// `chunk` sectors and uploads it to the sound chip; one step, or the whole
/// load when bit 0 of `flags` is set. 1 busy, 0 loaded, -1 failure. The loader
/// is not written yet, so this always reports failure (-1).
int CdRom_ReadAssetSectors(int type, int entry, int slot, void *buffer, int chunk, int flags);
