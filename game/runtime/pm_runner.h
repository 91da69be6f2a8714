// The effect-module (Pm) runner: the 22 effect-module slots of a scene.
#pragma once

/// Scene exit of the effect modules: unloads their table entries.
void Asset_UnloadTableEntries(void);
