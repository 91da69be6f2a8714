// Entry of the mod vq_catalog: gear mod effects become a collection that
// dismantling fills and Junk installs from.
#include "mods/builtin/catalog/catalog.h"
#include "mods/builtin/vq_builtin.h"

int catalog_init(const char *id)
{
    vq_catalog_register(id);
    vq_catalog_menu_register(id);
    vq_discard_dismantle_register(id);
    vq_armor_effect_display_register(id);
    return 0;
}

const VqModDescriptor vq_mod_vq_catalog = {
    "vq_catalog", "VI Zevovudadiri: Mod Catalog", "0.10.0", nullptr, catalog_init, nullptr};
