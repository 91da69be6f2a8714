// A room pack (part 3 of a room) as the disc might hand it over: checked and
// published as the room loader does (modules, native geometry, task block,
// model and animation tables, sound tables), then the spawn list's actors
// created. Whatever is accepted must point inside the pack, and the owned
// geometry copy's arrays inside the copy.
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/runtime/scripts/script_threads.h"
#include "host/game_areas.h"
#include "platform/lumo_platform.h"
#include "lumo/libgpu.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vq/bytes_le.h>

namespace
{

int s_module;

// Every module whose console address has its top bit set is "known".
const void *Resolve(int, int, uint32_t address)
{
    return (address & 0x80000000u) ? &s_module : nullptr;
}
void Install(int, int, const void *) {}
void Reset(int) {}

bool Start()
{
    setenv("LUMO_HEADLESS", "1", 0);
    Lumo_PlatformBind();
    ResetGraph(0);
    if (Host_BindGameAreas() != 0) std::abort();
    GameAreas areas = g_GameAreas;
    areas.SceneRoom_ResolveScriptDescriptor = Resolve;
    areas.SceneRoom_InstallAndResetScriptDescriptor = Install;
    areas.SceneRoom_ResetRoomOverlayState = Reset;
    if (GameAreas_Bind(&areas) != 0) std::abort();
    Boot_InitGameState();
    Script_InitNodePool();
    Entity_ResetAllPools();
    return true;
}

void InPack(const void *p)
{
    const uint8_t *at = static_cast<const uint8_t *>(p);
    const uint8_t *pack = g_GameState.work_areas.room_pack;
    if (p && (at < pack || at >= pack + g_RoomPackBytes)) std::abort();
}

void CheckGeometry(const uint8_t *copy)
{
    const uint32_t total = vq::ReadU32(copy), slots = vq::ReadU32(copy + 20);
    const uint32_t entries = vq::ReadU16(copy + 6);
    if (slots + 64ull * entries != total) std::abort();
    for (uint32_t e = 0; e < entries; ++e) {
        const int64_t slot = slots + 64 * int64_t(e);
        const uint32_t count = vq::ReadU16(copy + slot + 38);
        const int64_t a = slot + vq::ReadS32(copy + slot + 40);
        const int64_t b = slot + vq::ReadS32(copy + slot + 44);
        if (a < 0 || a + 4 * int64_t(count) > slots || b < 0 || b + 8 * int64_t(count) > slots)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = Start();
    (void)started;
    if (size > WORK_ROOM_PACK) return 0; // the loader refuses a larger part
    GameState &g = g_GameState;
    std::memcpy(g.work_areas.room_pack, data, size);
    g_RoomPackBytes = uint32_t(size);
    Orvo_LoadVoiceBankAlt();
    if (Scene_InstallRoomPack(1) != 0) return 0;
    if (!g.field_background || g.room_script_block != g_SceneDataTable1) std::abort();
    CheckGeometry(static_cast<const uint8_t *>(g.field_background));
    for (void *p : g.room_block_ptrs)
        InPack(p);
    InPack(g.room_collision_data);
    InPack(g.message_blocks[0]);
    InPack(g.message_blocks[1]);
    const ScriptBlockTable *table = g_SceneDataTable1;
    InPack(table->spawn_list);
    for (uint64_t i = 0; i < table->count; ++i)
        InPack(const_cast<ScriptBlockTable *>(table)->Entries()[i]);
    // The spawn list's actors, with their models from the pack.
    g_EntitySerialCounter = 1;
    g_ScriptNodeSeqCounter = 1;
    Entity_InitFreePool();
    Script_InitNodeFreeList();
    Script_DrawSyncAndFlush();
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        InPack(a->model);
    return 0;
}
