// Entry of the mod vq_economy: the save's playstyle, the Junk wallet and
// the services other mods spend Junk through.
#include "mods/builtin/economy/economy_loot.h"
#include "mods/builtin/economy/economy_extras.h"
#include "mods/builtin/vq_builtin.h"

int economy_init(const char *id)
{
    vq_econ_store_register(id);
    vq_econ_menu_register(id);
    vq_loot_register(id);
    vq_junk_counter_register(id);
    vq_costume_rules_register(id);
    vq_smoke_register(id);
    return 0;
}

const VqModDescriptor vq_mod_vq_economy = {
    "vq_economy", "VI Zevovudadiri: economy", "0.10.0", nullptr, economy_init, vq_smoke_shutdown};
