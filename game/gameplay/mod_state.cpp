// The game's state words as the mod host reads them (the runtime state
// and the game-state flags go with the save table).
#include "game/gameplay/mod_state.h"

#include "game/gameplay/inventory.h"
#include "game/runtime/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/resident.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/frame.h"
#include "mods/host/vq_game_state.h"
#include "mods/host/vq_present.h"

int ModState_BindModHost(void)
{
    static const VqGameState table = {
        &g_SceneDispatchToken,
        g_ScriptVariableBank,
        (void *const *)&g_PlayerEntity,
        Item_LookupBaseData,
        Inv_GetEzuSlotLimit,
        g_InvSavedSelectionIndex,
        g_InvSavedSelectionFromStorage,
        &g_InvOverrideSlotLimit,
        &g_InvActiveListOverride,
    };
    // Mod pictures go into the frame the game has just drawn.
    const VqFrameTarget frame = {&g_ActiveDrawSlot, g_RenderDispEnvArray, g_RenderDrawEnvArray};
    vq_present_bind_frame(&frame);
    return vq_game_state_bind(&table);
}
