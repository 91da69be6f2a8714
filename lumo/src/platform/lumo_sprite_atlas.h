// HD sprite atlases: high-resolution replacements for the console's sprite
// and background textures, and the switch that also gates the HD title
// composite. Game thread.
#pragma once

#include <cstdint>

/// Switches the HD sprite atlases (and the HD title composite) on or off;
/// queued draws are flushed first when the value changes.
void Lumo_GpuSetSpriteAtlasesEnabled(int on);
/// 1 when switched on (the default), else 0.
int Lumo_GpuGetSpriteAtlasesEnabled(void);
/// Loads the atlas at `path` under `id`: 1 loaded (or already loaded under
/// this id), 0 nothing tried (software mode, no path, id 0, no device) or an
/// unreadable image, -1 invalid, over budget or a GPU step failed.
int Lumo_GpuLoadSpriteAtlas(uint64_t id, const char *path);
/// Makes the next 16x16 sprite take cell `word & 0x3FFFFF` of atlas `id`
/// with selection mode `(word >> 22) & 3`; an unknown id or cell selects
/// nothing.
void Lumo_GpuSelectSpriteAtlas(uint64_t id, uint32_t word);
/// Forgets every atlas (the shared texture stays for later loads).
void Lumo_GpuResetSpriteAtlases(void);
