// Entry of the mod vq_economy: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

int economy_init(const char *id)
{
    (void)id;
    return 0;
}

void vq_smoke_shutdown(void) {}

const VqModDescriptor vq_mod_vq_economy = {
    "vq_economy", "VI Zevovudadiri: economy", "0.10.0", nullptr, economy_init, vq_smoke_shutdown};
