// HD sprite atlases: high-resolution replacements for the console's sprite
// and background textures, and the switch that also gates the HD title
// composite. Game thread.
#pragma once

/// Switches the HD sprite atlases (and the HD title composite) on or off.
void Lumo_GpuSetSpriteAtlasesEnabled(int on);
