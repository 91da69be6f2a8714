// The game's state words as the mod host reads them (the runtime state
// and the game-state flags go with the save table).
#include "game/gameplay/mod_state.h"

#include "game/gameplay/inventory.h"
#include "game/runtime/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/resident.h"
#include "game/runtime/scene_token.h"
#include "mods/host/vq_game_state.h"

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
    return vq_game_state_bind(&table);
}
