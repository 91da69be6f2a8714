// Entry of the mod vq_catalog: registers nothing yet.
#include "mods/builtin/vq_builtin.h"

int catalog_init(const char *id)
{
    (void)id;
    return 0;
}

const VqModDescriptor vq_mod_vq_catalog = {
    "vq_catalog", "VI Zevovudadiri: Mod Catalog", "0.10.0", nullptr, catalog_init, nullptr};
