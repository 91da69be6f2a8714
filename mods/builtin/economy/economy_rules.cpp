// The costume rules: whether the wardrobe asks Junk for costumes.
#include "mods/builtin/economy/economy_extras.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_service.h"

// Keeps one on/off setting that the mods panel toggles, and publishes it as the service
// "costume_rules", whose rules_on callback reads the current value at each call.
int g_vq_costume_rules = 1;

static int vq_rules_active(void)
{
    return g_vq_costume_rules;
}

typedef struct VqCostumeRulesApi {
    int (*rules_on)(void);
} VqCostumeRulesApi;

// Needs static storage, because registration hands out its address.
static const VqCostumeRulesApi s_rules_api = {vq_rules_active};

int vq_costume_rules_register(const char *mod_id)
{
    vq_menu_register_toggle(
        "Economy", "Costume unlock rules",
        "On: costumes must be bought with Junk. Off: all can be worn. Bought ones stay yours.",
        &g_vq_costume_rules, nullptr);
    return vq_service_publish("costume_rules", 1, &s_rules_api, mod_id);
}
