// Entry of the mod vq_cheats: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

int cheats_init(const char *id)
{
    (void)id;
    return 0;
}

const VqModDescriptor vq_mod_vq_cheats = {"vq_cheats", "Cheats",    "0.1",
                                          nullptr,     cheats_init, nullptr};
