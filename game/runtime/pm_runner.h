// The effect-module (Pm) runner: the 22 effect-module slots of a scene.
#pragma once

struct FieldActor;

/// Scene exit of the effect modules: unloads their table entries.
void Asset_UnloadTableEntries(void);
/// Runs the small effect-module slots of the frame.
void Pm_RunBatch(void);
/// Runs the large effect-module slots of the frame.
void Pm_RunPrimary(void);
/// Stops the effect-module instances bound to an actor that is collected.
void Scene_FreeEntityTable(FieldActor *actor);
/// Installs a room module's class table (slots up to 84) or task program (above).
void Pm_InstallModule(int slot, const void *table);
