// Entry of the mod vq_shops: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

static const char *const s_requires[] = {"vq_economy", nullptr};

int shops_init(const char *id)
{
    (void)id;
    return 0;
}

const VqModDescriptor vq_mod_vq_shops = {
    "vq_shops", "VI Zevovudadiri: shops", "0.10.0", s_requires, shops_init, nullptr};
