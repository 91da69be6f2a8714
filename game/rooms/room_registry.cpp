// The room-module registry, expanded from the one list of room modules.
#include "game/rooms/room_registry.h"

#include <iterator>

#include "game/runtime/scripts/pm_runner.h"

// The headers of the room modules whose tables are listed.
#include "game/rooms/lib/room_actors.h"
#include "game/rooms/slots/room_drop_field.h"
#include "game/rooms/slots/room_effect_sequence.h"
#include "game/rooms/slots/room_falling_burst.h"
#include "game/rooms/lib/room_floor_walker.h"
#include "game/rooms/slots/room_glow_orb.h"
#include "game/rooms/lib/room_grab.h"
#include "game/rooms/tasks/room_grab_programs.h"
#include "game/rooms/m418/room_m418.h"
#include "game/rooms/m430/room_m430.h"
#include "game/rooms/m432/room_m432.h"
#include "game/rooms/slots/room_ground_eruption.h"
#include "game/rooms/m005/room_m005.h"
#include "game/rooms/m023/room_m023.h"
#include "game/rooms/m086/room_m086.h"
#include "game/rooms/m089/room_m089.h"
#include "game/rooms/m123/room_m123.h"
#include "game/rooms/m256/room_m256.h"
#include "game/rooms/m256/room_m256_programs.h"
#include "game/rooms/m272/room_m272.h"
#include "game/rooms/m273/room_m273.h"
#include "game/rooms/m273/room_m273_programs.h"
#include "game/rooms/m318/room_m318.h"
#include "game/rooms/m349/room_m349.h"
#include "game/rooms/m350/room_m350.h"
#include "game/rooms/m404/room_m404.h"
#include "game/rooms/m428/room_m428.h"
#include "game/rooms/m429/room_m429.h"
#include "game/rooms/lib/room_mirror.h"
#include "game/rooms/slots/room_motion.h"
#include "game/rooms/slots/room_orbit_set.h"
#include "game/rooms/slots/room_paired_glow.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/slots/room_three_particle.h"
#include "game/rooms/slots/room_twelve.h"
#include "game/rooms/lib/room_window.h"

namespace
{

struct RoomTable {
    const void *table; // null until the module is written
    void (*reset)(void);
};

// The same .def list is expanded here and in the RoomTableId enum, so an id is also the index of
// its row. A pending entry still takes up a row, which keeps later ids aligned.
constexpr RoomTable kTables[] = {
#define ROOM_TABLE_PENDING(id) {nullptr, nullptr},
#define ROOM_TABLE(id, table, reset) {&(table), reset},
#include "game/rooms/room_modules.def"
};
// This checks only the number of rows; their order follows from both expansions reading the one
// list.
static_assert(std::size(kTables) == ROOM_TABLE_IDS);

struct RoomRule {
    int room;
    int slot;
    uint32_t console_address;
    RoomTableId id;
};

constexpr RoomRule kRules[] = {
#define ROOM_MODULE(room, slot, console, id) {room, slot, console, id},
#include "game/rooms/room_modules.def"
};

struct RoomReset {
    int room;
    // The value -1 keeps room-wide resets apart from slot resets, so a slot number passed to
    // RunResets must not be -1 by accident.
    int slot; // -1: the room's own reset
    void (*reset)(void);
};

constexpr RoomReset kResets[] = {
#define ROOM_RESET(room, reset) {room, -1, reset},
#define ROOM_SLOT_RESET(room, slot, reset) {room, slot, reset},
#include "game/rooms/room_modules.def"
    {0, 0, nullptr}, // keeps the list non-empty while no module owns a reset
};

void RunResets(int room, int slot)
{
    // The loop does not stop at a match, so several resets listed for one room and slot run in
    // list order. The null test skips the filler row.
    for (const RoomReset &r : kResets)
        if (r.reset && r.room == room && r.slot == slot) r.reset();
}

} // namespace

int SceneRoom_FindRuleTable(int room, int slot, uint32_t console_address)
{
    // Room, slot and address must all agree, and the first matching rule wins if the list holds
    // duplicates.
    for (const RoomRule &r : kRules)
        if (r.room == room && r.slot == slot && r.console_address == console_address) return r.id;
    return -1;
}

const void *SceneRoom_ResolveScriptDescriptor(int room, int slot, uint32_t console_address)
{
    const int id = SceneRoom_FindRuleTable(room, slot, console_address);
    // Null covers both an unknown descriptor and a rule whose table is still pending.
    // SceneRoom_FindRuleTable tells them apart, returning -1 only for the first.
    return id < 0 ? nullptr : kTables[id].table;
}

void SceneRoom_InstallAndResetScriptDescriptor(int room, int slot, const void *table)
{
    // Installation comes before the resets, so the resets run with the new table already in its
    // slot. The slot reset depends only on room and slot and runs even when the table is null.
    Pm_InstallModule(slot, table);
    if (slot < PM_TASK_CLASS) RunResets(room, slot);
    // The null check keeps a missing table from matching a pending row, whose table is also null.
    // Stopping at the first match runs the reset once even if a table is listed under several ids.
    for (const RoomTable &t : kTables)
        if (table && t.table == table) {
            if (t.reset) t.reset();
            break;
        }
}

void SceneRoom_ResetRoomOverlayState(int room)
{
    RunResets(room, -1);
}
