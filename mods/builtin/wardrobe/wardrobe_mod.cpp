// Entry of the mod vq_wardrobe: costumes worn across every game, from the
// built-in table, costume packs and other mods, bought with Junk.
#include "mods/builtin/vq_builtin.h"
#include "mods/builtin/wardrobe/costume_pack.h"
#include "mods/builtin/wardrobe/skin_swap.h"
#include "mods/builtin/wardrobe/wardrobe_core.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_service.h"
#include "mods/host/previews/vq_skin.h"

// Brings the wardrobe up from its parts and offers adding, asking for the worn costume and
// reloading to other mods as one service table. The saved profile is loaded first, so the purchase
// callbacks, panel rows and costumes registered after it find the owned and worn keys already in
// memory. From then on a menu tick writes later changes.
static const VqCostumesApi g_vq_costumes_api = {vq_costume_add, vq_wardrobe_worn,
                                                vq_costume_reload};

static void reset_wardrobe(void)
{
    // Clearing changes only memory; the save below writes the emptied profile at once instead of
    // leaving it to a later tick.
    vq_ward_profile_clear();
    g_vq_ward_costume_choice = 0;
    vq_ward_profile_save();
    vq_ward_say("Wardrobe reset");
}

int wardrobe_init(const char *id)
{
    vq_ward_profile_load();
    vq_ward_profile_transactions_init();
    vq_service_publish("costumes", 1, &g_vq_costumes_api, id);
    vq_wardrobe_register(id);
    vq_wardrobe_menu_register(id);
    vq_skin_register(id);
    vq_pack_vq1_costumes_register();
    vq_packs_scan();
    vq_packs_register();
    vq_model_skin_set_reader(vq_pack_read);
    vq_packs_page_register();
    vq_menu_register_action("Debug/Collection", "Reset wardrobe",
                            "Forget all costume unlocks and the costume worn.", reset_wardrobe);
    vq_menu_register_tick(vq_ward_profile_tick);
    return 0;
}

void wardrobe_shutdown(void)
{
    vq_ward_profile_tick();
}

const VqModDescriptor vq_mod_vq_wardrobe = {"vq_wardrobe", "VI Zevovudadiri: wardrobe",
                                            "0.10.0",      nullptr,
                                            wardrobe_init, wardrobe_shutdown};
