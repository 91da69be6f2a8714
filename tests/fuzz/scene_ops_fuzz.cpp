// The scene opcodes that move background entries and records and drive the
// animation groups, with hostile operands, over a native background block as
// the room loader accepts it (the block first goes through its check and
// copy). Input: u16 block length, the block, then calls of 17 bytes: an
// opcode selector and four operand words.
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/runtime/scripts/script_ops.h"
#include "host/game_areas.h"
#include "lumo/libgpu.h"
#include "platform/lumo_platform.h"
#include "vq/bytes_le.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

bool Start()
{
    setenv("LUMO_HEADLESS", "1", 0);
    Lumo_PlatformBind();
    ResetGraph(0);
    if (Host_BindGameAreas() != 0) std::abort();
    Boot_InitGameState();
    return true;
}

using Handler = int32_t (*)(uint32_t **, int);
const Handler kHandlers[] = {
    Script_SetSceneEntryAnim,    Script_SetRenderEntryEnabled,
    Script_SetRenderEntryPos,    Script_SetObjEntryLimit,
    Script_SetFlagSlot,          Script_GetObjEntryField6,
    Script_SetObjEntryField8,    Script_FillObjEntrySlotValues,
    Script_SetObjEntrySlotValue, Script_SetObjEntryFlags,
    Script_ClearObjEntryFlags,   Script_SetMenuSlotEntry,
    Script_SetEntryScrolled,     Script_SetEntryMirrored,
    Script_SetActorScreenPos,    Script_LoadGeomState,
};
constexpr size_t kHandlerCount = sizeof kHandlers / sizeof kHandlers[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = Start();
    (void)started;
    if (size < 2) return 0;
    const uint32_t length = vq::ReadU16(data);
    if (size - 2 < length) return 0;
    uint32_t copy_size = 0, slots = 0;
    uint8_t *copy = Scene_CopyGeometry(data + 2, length, &copy_size, &slots);
    if (!copy) return 0;
    GameState &g = g_GameState;
    g.field_background = copy;
    g.geometry_length = copy_size;
    g.geometry_prims_offset = slots;
    for (size_t at = 2 + length; at + 17 <= size; at += 17) {
        uint32_t words[4];
        uint32_t *ops[4] = {&words[0], &words[1], &words[2], &words[3]};
        for (int i = 0; i < 4; ++i)
            words[i] = vq::ReadU32(data + at + 1 + 4 * i);
        const int32_t rc = kHandlers[data[at] % kHandlerCount](ops, 4);
        // Only the record mover may refuse; it refuses a record outside the block.
        if (rc < 0 && kHandlers[data[at] % kHandlerCount] != Script_SetSceneEntryAnim) std::abort();
    }
    g.field_background = nullptr;
    g.geometry_length = g.geometry_prims_offset = 0;
    std::free(copy);
    return 0;
}
