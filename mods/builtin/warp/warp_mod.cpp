// Entry of the mod vq_warp: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

int warp_init(const char *id)
{
    (void)id;
    return 0;
}

const VqModDescriptor vq_mod_vq_warp = {"vq_warp", "Warp", "0.1", nullptr, warp_init, nullptr};
