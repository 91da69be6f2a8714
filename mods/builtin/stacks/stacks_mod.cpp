// Entry of the mod vq_stacks: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

int stacks_init(const char *id)
{
    (void)id;
    return 0;
}

const VqModDescriptor vq_mod_vq_stacks = {
    "vq_stacks", "VI Zevovudadiri: stacked items", "0.10.0", nullptr, stacks_init, nullptr};
