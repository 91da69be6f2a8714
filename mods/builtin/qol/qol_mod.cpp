// Entry of the mod vq_qol: conveniences of the bag and the field.
#include "mods/builtin/qol/qol.h"
#include "mods/builtin/qol/qol_keys.h"
#include "mods/builtin/vq_builtin.h"

int qol_init(const char *id)
{
    vq_move_register(id);
    vq_key_items_register(id);
    vq_key_menu_register(id);
    vq_bag_sort_register(id);
    vq_inventory_menu_register(id);
    vq_encounters_register(id);
    vq_battle_frequency_register(id);
    return 0;
}

const VqModDescriptor vq_mod_vq_qol = {"vq_qol", "VI Zevovudadiri: quality of life",
                                       "0.10.0", nullptr,
                                       qol_init, vq_inventory_menu_shutdown};
