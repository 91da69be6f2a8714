// Entry of the mod vq_quicksave: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

int quicksave_init(const char *id)
{
    (void)id;
    return 0;
}

const VqModDescriptor vq_mod_vq_quicksave = {"vq_quicksave", "Quick save",   "0.1",
                                             nullptr,        quicksave_init, nullptr};
