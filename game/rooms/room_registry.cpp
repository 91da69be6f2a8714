// The room-module registry, expanded from the one list of room modules.
#include "game/rooms/room_registry.h"

#include "game/runtime/pm_runner.h"

namespace
{

struct RoomModule {
    int room;
    int slot;
    uint32_t console_address;
    const void *table; // null ends the list
    void (*reset)(void);
};

constexpr RoomModule kModules[] = {
#define ROOM_MODULE(room, slot, console, table, reset) {room, slot, console, &table, reset},
#include "game/rooms/room_modules.def"
#undef ROOM_MODULE
    {0, 0, 0, nullptr, nullptr},
};

} // namespace

const void *SceneRoom_ResolveScriptDescriptor(int room, int slot, uint32_t console_address)
{
    for (const RoomModule *m = kModules; m->table; ++m)
        if (m->room == room && m->slot == slot && m->console_address == console_address)
            return m->table;
    return nullptr;
}

void SceneRoom_InstallAndResetScriptDescriptor(int room, int slot, const void *table)
{
    for (const RoomModule *m = kModules; m->table; ++m)
        if (m->room == room && m->slot == slot && m->table == table && m->reset) m->reset();
    Pm_InstallModule(slot, table);
}

void SceneRoom_ResetRoomOverlayState(int room)
{
    for (const RoomModule *m = kModules; m->table; ++m)
        if (m->room == room && m->reset) m->reset();
}
