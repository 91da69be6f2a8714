// Entry of the mod vq_rebalance: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

int rebalance_init(const char *id)
{
    (void)id;
    return 0;
}

void rebalance_shutdown(void) {}

const VqModDescriptor vq_mod_vq_rebalance = {"vq_rebalance", "VI Zevovudadiri: rebalance",
                                             "0.10.0",       nullptr,
                                             rebalance_init, rebalance_shutdown};
