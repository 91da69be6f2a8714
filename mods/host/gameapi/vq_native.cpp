// The binding of the game's native state to the mod host.
#include <string.h>

#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_save.h"
#include "mods/host/gameapi/vq_game_state.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/registry/vq_registry.h"

static VqNativeApi s_native;
static int s_native_bound;

int vq_api_native_bind(const VqNativeApi *table)
{
    if (vq_reg_registration_access() != VQ_OK || table == nullptr || s_native_bound) return 0;
    void *entries[9];
    static_assert(sizeof entries == sizeof *table, "nine entries");
    memcpy(entries, table, sizeof entries);
    for (void *entry : entries)
        if (entry == nullptr) return 0;
    s_native = *table;
    s_native_bound = 1;
    return 1;
}

const VqNativeApi *vq_api_native(void)
{
    return &s_native;
}

int vq_api_native_loaded(void)
{
    return s_native.inventory != nullptr && s_native.loaded != nullptr && s_native.loaded() != 0;
}

int vq_api_native_in_battle(void)
{
    return s_native.in_battle ? s_native.in_battle() : 1;
}

// The bag capacity of the game; the table's own argument is not needed.
static int native_slot_limit(const VqNativeApi *)
{
    const VqGameState *g = vq_game_state();
    return g ? g->slot_limit() : 0;
}

int vq_mod_bind_native(void)
{
    // The first registry call makes this thread the registry's owner, so it
    // comes before anything can refuse.
    if (vq_reg_registration_access() != VQ_OK) return 0;
    const VqGameState *g = vq_game_state();
    const VqGameSave *s = vq_save_game();
    if (g == nullptr || s == nullptr) return 0;
    const VqNativeApi table = {
        s->runtime_state + 64,     vq_game_loaded,    vq_in_battle,
        native_slot_limit,         vq_base_item,      g->selection_index,
        g->selection_from_storage, g->override_limit, g->active_list_override,
    };
    return vq_api_native_bind(&table);
}
