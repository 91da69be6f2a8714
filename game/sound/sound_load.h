// Sound data loading: archive entries read in chunks and uploaded to the
// sound chip.
#pragma once

/// Loads archive entry `entry` of asset type `type` into `buffer` in chunks of
/// `chunk` sectors and uploads it to the sound chip; one step, or the whole
/// load when bit 0 of `flags` is set. 1 busy, 0 loaded, -1 failure.
int CdRom_ReadAssetSectors(int type, int entry, int slot, void *buffer, int chunk, int flags);
/// One step of the battle sound load: 1 busy, 0 done, negative on failure.
int CdRom_StepReadState(int flag);
