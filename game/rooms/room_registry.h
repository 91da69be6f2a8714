// The room-module registry: the native class tables and task programs of
// single rooms, looked up by the room's module descriptors when it loads.
#pragma once

#include <cstdint>

/// The native table for descriptor (room, slot, console address of the
/// game's handler table), or null when no module is known for it.
const void *SceneRoom_ResolveScriptDescriptor(int room, int slot, uint32_t console_address);
/// Installs a resolved table in slot `slot` (class slots up to 84, task
/// programs above) and resets that module's statics.
void SceneRoom_InstallAndResetScriptDescriptor(int room, int slot, const void *table);
/// Resets the statics of the room's modules before they are installed.
void SceneRoom_ResetRoomOverlayState(int room);
