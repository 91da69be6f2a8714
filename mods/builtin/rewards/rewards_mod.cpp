// Entry of the mod vq_rewards: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

static const char *const s_requires[] = {"vq_economy", nullptr};

int rewards_init(const char *id)
{
    (void)id;
    return 0;
}

const VqModDescriptor vq_mod_vq_rewards = {
    "vq_rewards", "VI Zevovudadiri: battle rewards", "0.10.0", s_requires, rewards_init, nullptr};
