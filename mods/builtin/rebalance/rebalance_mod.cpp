// Entry of the mod vq_rebalance: half-bar turns, the Panacea, combining
// medicines, the gun power text, the gear mod effect rules and the Vantor
// Energy rules.
#include "mods/builtin/rebalance/rebalance.h"
#include "mods/builtin/vq_builtin.h"

int rebalance_init(const char *id)
{
    (void)id;
    const char *owner = "vq_rebalance";
    vq_atb_items_register(owner);
    vq_panacea_register(owner);
    vq_combine_register(owner);
    vq_weapon_power_register(owner);
    vq_mod_effects_register(owner);
    vq_vq_balance_register(owner);
    return 0;
}

void rebalance_shutdown(void)
{
    vq_atb_items_shutdown();
    vq_panacea_shutdown();
    vq_mod_effects_shutdown();
}

const VqModDescriptor vq_mod_vq_rebalance = {"vq_rebalance", "VI Zevovudadiri: rebalance",
                                             "0.10.0",       nullptr,
                                             rebalance_init, rebalance_shutdown};
