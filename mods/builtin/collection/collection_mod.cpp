// Entry of the mod vq_collection: the bestiary, kept across every game in
// vq_collection.ini.
#include "mods/builtin/collection/collection.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_service.h"

// The per-frame work of the bestiary outside the profile: kill credits.
static void bestiary_register(const char *id)
{
    g_vq_unlock_event = vq_event_id("bestiary.unlock");
    vq_bestiary_rows();
    vq_menu_register_tick(vq_field_tick);
    vq_hook_add(VQ_HOOK_BATTLE_UPDATE, vq_on_battle, nullptr, 100, id);
    // The same handler runs on both hooks. Each call stores the HP it saw, so a fall credited
    // after a hit is not credited again by the next update.
    vq_hook_add(VQ_HOOK_ENEMY_HIT_END, vq_on_battle, nullptr, 100, id);
    vq_hook_add(VQ_HOOK_SPELL_EFFECT, vq_on_spell, nullptr, 0, id);
}

int collection_init(const char *id)
{
    g_vq_col_mod = id;
    vq_profile_load();
    vq_profile_transactions_init();
    vq_service_publish("bestiary", 1, &g_vq_bestiary_api, id);
    vq_collection_junk_rows();
    bestiary_register(id);
    vq_bestiary_menu_register();
    // The pack's resolver goes in during init. Resolvers are asked newest first, so one added
    // later by another mod takes precedence.
    vq_pack_vq1_register();
    vq_collection_reset_row();
    vq_menu_register_tick(vq_profile_tick);
    return 0;
}

void collection_shutdown(void)
{
    // One last tick gives profile changes still marked dirty a chance to be written.
    vq_profile_tick();
}

const VqModDescriptor vq_mod_vq_collection = {"vq_collection", "VI Zevovudadiri: collection",
                                              "0.10.0",        nullptr,
                                              collection_init, collection_shutdown};
