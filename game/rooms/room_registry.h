// The room-module registry: the native class tables and task programs of
// single rooms, looked up by the room's module descriptors when it loads.
#pragma once

#include <cstdint>

/// The native tables the rules name, written or not (game/rooms/room_modules.def).
enum RoomTableId {
#define ROOM_TABLE_PENDING(id) id,
#define ROOM_TABLE(id, table, reset) id,
#include "game/rooms/room_modules.def"
    ROOM_TABLE_IDS
};

/// The native table for descriptor (room, slot, console address of the
/// game's handler table), or null when no rule names it or its module is
/// not written yet. Pure; any number of calls.
const void *SceneRoom_ResolveScriptDescriptor(int room, int slot, uint32_t console_address);
/// Installs a resolved table in slot `slot` (class slots up to 84, task
/// programs above), then runs the (room, class slot) reset and the table's
/// own reset, each once.
void SceneRoom_InstallAndResetScriptDescriptor(int room, int slot, const void *table);
/// Runs the room's own resets before its modules are installed (also for
/// an empty list).
void SceneRoom_ResetRoomOverlayState(int room);
/// The table id the rule for (room, slot, console address) names, or -1
/// when no rule matches; the table itself may not be written yet.
int SceneRoom_FindRuleTable(int room, int slot, uint32_t console_address);
